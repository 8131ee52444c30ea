/*
 * Box tests by centre distance on each axis, against the half-size for a point and the summed
 * half-sizes for a box: half-sizes 1 and 2 meet up to 3 apart.
 */
#include "platform/render/bounds.h"

#include <glm/common.hpp>

namespace platform {

bool Bounds::Contains(Vec3 point) const {
  const Vec3 d = glm::abs(point - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const Vec3 d = glm::abs(other.center - center);
  const Vec3 reach = extents + other.extents;
  return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
}

}  // namespace platform
