/*
 * Answers a trigger contact on the floor with a timed copy of the player's Splash object and a
 * trace event, but only in the Play state and while the player is not pushed.
 */
#include "arena/ground.h"

#include "match/trace_event.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "player/player.h"
#include "scene/layers.h"
#include "screens/ui_manager.h"

namespace game {

void Ground::OnTriggerBegin(platform::Collider& other) {
  if (UIManager::Instance->gameState() != GameState::Play) return;
  // Tested after the game state, so Player::Instance is touched only during play.
  if (Player::Instance->isPushed || other.object().layer() != scene::layers::kSplash) return;
  platform::Object& copy = engine().Instantiate(*Player::Instance->Splash,
                                                other.object().transform().Position(),
                                                platform::IdentityRotation());
  engine().Destroy(copy, splashLife);
  trace::Emit(engine().trace(), trace::kSplash);
}

}  // namespace game
