#pragma once
#include <cstdint>
#include <string_view>

namespace game {

enum class GameState : std::int32_t { Start = 0, Play = 1, Win = 2, Lose = 3 };

/// "Start", "Play", "Win" or "Lose".
std::string_view GameStateName(GameState state);

}  // namespace game
