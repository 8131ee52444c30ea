#pragma once
// A box-shaped collider: walls, the floor, obstacles, a character's front trigger.
#include "platform/physics/collider.h"

namespace platform {

class BoxCollider : public Collider {
 public:
  explicit BoxCollider(Vec3 size = Vec3(1.0f), Vec3 centre = Vec3(0.0f))
      : Collider(centre), size(size) {}

  /// Full size per local axis, before the object's scale [world units].
  Vec3 size;

  ColliderShape shape() const override;
};

}  // namespace platform
