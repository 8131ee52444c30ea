#include "platform/render/frustum.h"

#include <cmath>

#include "platform/core/portable_math.h"

namespace platform {

namespace {
Frustum::Plane Through(Vec3 point, Vec3 inwardNormal) {
  const Vec3 n = glm::normalize(inwardNormal);
  return {n, -glm::dot(n, point)};
}
}  // namespace

Frustum Frustum::Perspective(Vec3 position, Vec3 forward, Vec3 up, Vec3 right,
                             float verticalFovDegrees, float aspect, float nearPlane,
                             float farPlane) {
  // Half the view's height and width at one unit of depth.
  const float halfHeight = Tan(glm::radians(verticalFovDegrees) * 0.5f);
  const float halfWidth = halfHeight * aspect;
  Frustum f;
  f.planes[0] = Through(position, right + forward * halfWidth);
  f.planes[1] = Through(position, -right + forward * halfWidth);
  f.planes[2] = Through(position, up + forward * halfHeight);
  f.planes[3] = Through(position, -up + forward * halfHeight);
  f.planes[4] = Through(position + forward * nearPlane, forward);
  f.planes[5] = Through(position + forward * farPlane, -forward);
  return f;
}

bool Frustum::Contains(Vec3 point) const {
  for (const Plane& p : planes)
    if (p.SignedDistance(point) < 0.0f) return false;
  return true;
}

bool Frustum::Intersects(const Bounds& box) const {
  for (const Plane& p : planes) {
    // The box's corner furthest along the inward normal decides: if even it is outside, all are.
    const float reach = glm::dot(glm::abs(p.normal), box.extents);
    if (p.SignedDistance(box.center) + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace platform
