#pragma once
// A capsule-shaped collider: character bodies and limbs.
#include "platform/physics/collider.h"

namespace platform {

class CapsuleCollider : public Collider {
 public:
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, int axis = 1,
                           Vec3 centre = Vec3(0.0f))
      : Collider(centre), radius(radius), height(height), axis(axis) {}

  /// Radius before the object's scale; the larger scale across the axis applies [world units].
  float radius;
  /// Length from end to end, caps included, before the object's scale [world units].
  float height;
  /// Local axis the capsule lies along: 0 = x, 1 = y, 2 = z.
  int axis;

  ColliderShape shape() const override;
};

}  // namespace platform
