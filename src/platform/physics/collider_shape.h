#pragma once
// The volume of a collider in its object's local space, before the object's scale.
#include "platform/core/math.h"

namespace platform {

struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  /// Box: full size per axis [world units].
  Vec3 size{1.0f};
  /// Sphere and capsule radius [world units].
  float radius = 0.5f;
  /// Capsule length from end to end, caps included [world units].
  float height = 2.0f;
  /// Capsule axis: 0 = x, 1 = y, 2 = z.
  int axis = 1;
  /// Centre of the volume in the object's local space [world units].
  Vec3 centre{0.0f};
};

}  // namespace platform
