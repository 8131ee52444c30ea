#pragma once
// A half-line in world space, as a camera casts it through a screen point.
#include "platform/core/math.h"

namespace platform {

struct Ray {
  Vec3 origin{0.0f};
  /// Unit length.
  Vec3 direction{0.0f, 0.0f, 1.0f};
  /// The point `distance` along the ray [world units].
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform
