#pragma once
// Keeps the camera above and behind the camera point, easing after it, looking down at a spot a
// little ahead of it, so the player stands low on the screen with the arena ahead in view.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace game {

class CameraFollow : public platform::Component {
 public:
  platform::Object* target = nullptr;
  /// Where the camera stands relative to the target [world units].
  platform::Vec3 offset{0.0f, 15.0f, -10.0f};
  /// How fast the camera closes on its place [per second]; 0 snaps.
  float followRate = 8.0f;
  /// The camera aims this far ahead of the target along the arena's +z [world units].
  float lookAhead = 0.0f;

  void OnFirstEnable() override;
  void OnFrame() override;

 private:
  void Place(float blend);
};

}  // namespace game
