#pragma once
// An axis-aligned box in world space: what a renderer occupies, for visibility tests.
#include "platform/core/math.h"

namespace platform {

struct Bounds {
  Vec3 center{0.0f};
  /// Half the size on each axis [world units].
  Vec3 extents{0.0f};

  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  /// Whether `point` lies inside or on the box.
  bool Contains(Vec3 point) const;
  /// Whether the two boxes overlap or touch.
  bool Intersects(const Bounds& other) const;
};

}  // namespace platform
