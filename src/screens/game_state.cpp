/*
 * Gives each game state its fixed name, and "Unknown" for a value outside the four.
 */
#include "screens/game_state.h"

namespace game {

std::string_view GameStateName(GameState state) {
  switch (state) {
    case GameState::Start: return "Start";
    case GameState::Play: return "Play";
    case GameState::Win: return "Win";
    case GameState::Lose: return "Lose";
  }
  return "Unknown";
}

}  // namespace game
