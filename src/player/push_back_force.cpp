#include "player/push_back_force.h"

#include "match/trace_event.h"
#include "platform/core/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "player/player.h"
#include "scene/layers.h"
#include "screens/ui_manager.h"

namespace game {

namespace {
// The push is a force over one physics step: speed 8 gives 800, straight back.
constexpr float kForcePerSpeed = 100.0f;
// The zone's body recoils at 1.4 units a second per unit of speed: 11.2 at the default.
constexpr float kRecoilPerSpeed = 1.4f;
}  // namespace

void PushBackForce::OnTriggerBegin(platform::Collider& other) {
  if (UIManager::Instance->gameState() != GameState::Play) return;
  if (player->isDead || player->isPushed || other.object().layer() != scene::layers::kPushBack) return;
  player->isPushed = true;
  const platform::Vec3 facing = player->object().transform().Forward();
  player->rb->AddForce(-facing * speed * kForcePerSpeed);
  platform::Body& zoneBody = *other.object().parent()->GetComponent<platform::Body>();
  zoneBody.SetVelocity(-other.object().transform().Forward() * speed * kRecoilPerSpeed);
  player->SwitchPaint(false);
  trace::Emit(engine().trace(), trace::kPushback);
}

}  // namespace game
