#pragma once
// The volume a camera sees: six planes whose normals point inward.
#include <array>

#include "platform/core/math.h"
#include "platform/render/bounds.h"

namespace platform {

struct Frustum {
  /// Points p with dot(normal, p) + distance >= 0 are on the inner side.
  struct Plane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;
    /// Signed distance of `point` from the plane, positive inside [world units].
    float SignedDistance(Vec3 point) const { return glm::dot(normal, point) + distance; }
  };

  /// Order: left, right, bottom, top, near, far.
  std::array<Plane, 6> planes{};

  /// A perspective frustum at `position` looking along `forward` with `up` (unit, orthogonal).
  static Frustum Perspective(Vec3 position, Vec3 forward, Vec3 up, Vec3 right,
                             float verticalFovDegrees, float aspect, float nearPlane,
                             float farPlane);
  /// Whether `point` is inside or on every plane.
  bool Contains(Vec3 point) const;
  /// Whether `box` may be seen: false only when the box lies wholly outside one plane.
  bool Intersects(const Bounds& box) const;
};

}  // namespace platform
