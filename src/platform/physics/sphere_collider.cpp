/*
 * Describes the sphere to its caller as a kind, an unscaled radius and a centre.
 */
#include "platform/physics/sphere_collider.h"

namespace platform {

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = radius;
  s.centre = centre;
  return s;
}

}  // namespace platform
