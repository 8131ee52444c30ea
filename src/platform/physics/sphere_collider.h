#pragma once
// A sphere-shaped collider: heads, splash volumes, pick-ups.
#include "platform/physics/collider.h"

namespace platform {

class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f, Vec3 centre = Vec3(0.0f))
      : radius(radius), centre(centre) {}

  /// Radius before the object's scale; the largest scale axis applies [world units].
  float radius;
  /// Centre in the object's local space [world units].
  Vec3 centre;

  ColliderShape shape() const override;
};

}  // namespace platform
