/*
 * Describes the box at full size, unscaled; the physics world halves and scales it.
 */
#include "platform/physics/box_collider.h"

namespace platform {

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size;
  s.centre = centre;
  return s;
}

}  // namespace platform
