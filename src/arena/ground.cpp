#include "arena/ground.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "player/player.h"
#include "screens/ui_manager.h"

namespace game {

namespace {
constexpr int kSplashLayer = 11;
}  // namespace

void Ground::OnTriggerBegin(platform::Collider& other) {
  if (UIManager::Instance->gameState() != GameState::Play) return;
  if (Player::Instance->isPushed || other.object().layer() != kSplashLayer) return;
  platform::Object& copy = engine().Instantiate(*Player::Instance->Splash,
                                                other.object().transform().Position(),
                                                platform::IdentityRotation());
  engine().Destroy(copy, splashLife);
  engine().trace().Emit("splash");
}

}  // namespace game
