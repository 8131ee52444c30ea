#pragma once
// A ball joint with cone and twist limits: holds a ragdoll limb (the body on this object) to
// the body it hangs from. It acts only while this object's body is driven by physics; its rest
// pose is the pose the two bodies have when it starts acting.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Body;

class Joint : public Component {
 public:
  struct Settings {
    /// The body this limb hangs from; nullptr holds it to a fixed point in the world.
    Body* connectedBody = nullptr;
    /// Twist axis in this object's local space (the bone's direction).
    Vec3 twistAxis{1.0f, 0.0f, 0.0f};
    /// Largest swing away from the twist axis, in its two directions [degrees].
    float swingLimit1 = 30.0f;
    float swingLimit2 = 30.0f;
    /// Largest turn about the twist axis, either way [degrees].
    float twistLimit = 20.0f;
  };

  Joint();
  explicit Joint(const Settings& settings);

  const Settings& settings() const { return settings_; }
  Body* connectedBody() const { return settings_.connectedBody; }

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  friend class PhysicsWorld;

  Settings settings_;
};

}  // namespace platform
