#include "arena/camera_follow.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace game {

void CameraFollow::OnFirstEnable() { Place(1.0f); }

void CameraFollow::OnFrame() {
  // A rate of 0 snaps; otherwise the camera closes that share of the gap per second.
  const float blend =
      followRate <= 0.0f ? 1.0f : std::min(followRate * engine().frameDelta(), 1.0f);
  Place(blend);
}

void CameraFollow::Place(float blend) {
  platform::Transform& self = object().transform();
  const platform::Vec3 aim = target->transform().Position() + platform::Vec3(0.0f, 0.0f, lookAhead);
  const platform::Vec3 place = glm::mix(self.Position(), aim + offset, blend);
  self.SetPosition(place);
  self.SetRotation(platform::LookRotation(aim - place, platform::kWorldUp));
}

}  // namespace game
