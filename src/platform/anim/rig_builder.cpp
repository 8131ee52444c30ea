#include "platform/anim/rig_builder.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace platform {

void RigBuilder::OnFrame() { AimArm(engine().frameDelta()); }

void RigBuilder::AimArm(float seconds) {
  if (!arm || !target) return;
  Transform& armTransform = arm->transform();
  const Vec3 toTarget = target->transform().Position() - armTransform.Position();
  // A target right on the arm's pivot gives no direction to aim along.
  if (NormalizedOrZero(toTarget) == Vec3(0.0f)) return;
  const Quat aim = LookRotation(toTarget, kWorldUp);
  armTransform.SetRotation(Slerp(armTransform.Rotation(), aim, aimRate * seconds));
}

}  // namespace platform
