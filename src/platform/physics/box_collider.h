#pragma once
// A box-shaped collider: walls, the floor, obstacles, a character's front trigger.
#include "platform/physics/collider.h"

namespace platform {

class BoxCollider : public Collider {
 public:
  explicit BoxCollider(Vec3 size = Vec3(1.0f), Vec3 centre = Vec3(0.0f))
      : size(size), centre(centre) {}

  /// Full size per local axis, before the object's scale [world units].
  Vec3 size;
  /// Centre in the object's local space [world units].
  Vec3 centre;

  ColliderShape shape() const override;
};

}  // namespace platform
