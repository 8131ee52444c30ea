#pragma once
// The character's animation controller: a few boolean parameters ("Run", "Dive") that pick a
// procedural pose for the limb objects of the character. Running swings the legs and arms in a
// stride cycle, diving stretches the body out flat, and with neither the limbs settle back to
// how the character was built. When disabled it lets go of the limbs, so a ragdoll can take
// them over where they are.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Object;

class Animator : public Component {
 public:
  /// The limb objects the animator poses; any may be left empty.
  struct Limbs {
    Object* leftLeg = nullptr;
    Object* rightLeg = nullptr;
    Object* leftFoot = nullptr;
    Object* rightFoot = nullptr;
    Object* leftArm = nullptr;
    Object* rightArm = nullptr;
    Object* body = nullptr;
  };

  /// The limbs to pose.
  Limbs limbs;
  /// Strides of the run cycle at speed scale 1 [cycles per second].
  float cycleRate = 2.2f;
  /// Playback speed of the run cycle [multiple of cycleRate].
  float speedScale = 1.0f;

  /// Sets boolean parameter `name`, creating it if needed.
  void SetBool(std::string_view name, bool value);
  /// Boolean parameter `name`; false when it was never set.
  bool GetBool(std::string_view name) const;

  void OnFirstEnable() override;
  void OnFrame() override;

 private:
  // One limb's rest placement, captured when the animator first comes on.
  struct Rest {
    Object* limb = nullptr;
    Quat rotation = IdentityRotation();
    Vec3 position{0.0f};
  };
  // Swing of every limb about its own x axis, and the body's lift [degrees, world units].
  struct Pose {
    float leftLeg = 0.0f, rightLeg = 0.0f;
    float leftFoot = 0.0f, rightFoot = 0.0f;
    float leftArm = 0.0f, rightArm = 0.0f;
    float bodyLift = 0.0f;
  };

  void CaptureRest();
  void AdvanceBlend(float seconds);
  void AdvancePhase(float seconds);
  Pose RunPose() const;
  static Pose DivePose();
  Pose BlendedPose() const;
  void Apply(const Pose& pose);
  static void Swing(const Rest& rest, float degrees);

  std::vector<std::pair<std::string, bool>> bools_;
  Rest leftLeg_, rightLeg_, leftFoot_, rightFoot_, leftArm_, rightArm_, body_;
  // Stride cycle position, 0..1 [cycles].
  float phase_ = 0.0f;
  // How much of the run and dive poses show, each 0..1.
  float runWeight_ = 0.0f;
  float diveWeight_ = 0.0f;
};

}  // namespace platform
