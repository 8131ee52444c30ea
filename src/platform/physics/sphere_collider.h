#pragma once
// A sphere-shaped collider: heads, splash volumes, pick-ups.
#include "platform/physics/collider.h"

namespace platform {

class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f, Vec3 centre = Vec3(0.0f))
      : Collider(centre), radius(radius) {}

  /// Radius before the object's scale; the largest scale axis applies [world units].
  float radius;

  ColliderShape shape() const override;
};

}  // namespace platform
