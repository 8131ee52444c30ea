#include "platform/render/bounds.h"

#include <glm/common.hpp>

namespace platform {

Bounds Bounds::FromMinMax(Vec3 min, Vec3 max) {
  const Vec3 lo = glm::min(min, max);
  const Vec3 hi = glm::max(min, max);
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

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
