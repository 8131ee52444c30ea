/*
 * Describes the capsule before scaling; the physics world applies scale and clamps the axis to
 * 0..2.
 */
#include "platform/physics/capsule_collider.h"

namespace platform {

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius;
  s.height = height;
  s.axis = axis;
  s.centre = centre;
  return s;
}

}  // namespace platform
