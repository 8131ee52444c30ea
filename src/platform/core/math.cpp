/*
 * Builds and blends rotations, taking sines and cosines from the portable math so that they match
 * between builds. Near-zero vectors and near-equal rotations get their own branches instead of a
 * division by almost zero.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

#include "platform/core/portable_math.h"

namespace platform {

Quat LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = NormalizedOrZero(forward);
  if (f == Vec3(0.0f)) return IdentityRotation();
  // With forward +z and up +y this gives +x, so the basis columns come out as right, up, forward.
  Vec3 right = glm::cross(up, f);
  if (glm::dot(right, right) < 1e-12f) {
    // Looking straight along `up`: any right axis will do, pick a stable one.
    right = glm::cross(std::abs(f.y) < 0.999f ? kWorldUp : kWorldRight, f);
  }
  right = glm::normalize(right);
  const Vec3 trueUp = glm::cross(f, right);
  glm::mat3 basis(right, trueUp, f);
  return glm::normalize(glm::quat_cast(basis));
}

Quat Nlerp(Quat from, Quat to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation; a negative dot means the long way round,
  // so one end is negated.
  if (glm::dot(from, to) < 0.0f) to = -to;
  const Quat mixed(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                   from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
  return glm::normalize(mixed);
}

Quat Slerp(Quat from, Quat to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float cosAngle = glm::dot(from, to);
  if (cosAngle < 0.0f) {
    to = -to;
    cosAngle = -cosAngle;
  }
  // Nearly the same rotation: the arc is too short for its sine to divide by.
  if (cosAngle > 1.0f - glm::epsilon<float>()) return Nlerp(from, to, t);
  const float angle = Acos(cosAngle);
  // The two weights are 1 and 0 at t = 0, and 0 and 1 at t = 1.
  return glm::normalize((Sin((1.0f - t) * angle) * from + Sin(t * angle) * to) / Sin(angle));
}

Quat AngleAxis(float radians, Vec3 axis) {
  const float half = radians * 0.5f;
  return Quat(Cos(half), axis * Sin(half));
}

Quat EulerDegrees(float x, float y, float z) {
  const Quat qx = AngleAxis(glm::radians(x), kWorldRight);
  const Quat qy = AngleAxis(glm::radians(y), kWorldUp);
  const Quat qz = AngleAxis(glm::radians(z), kWorldForward);
  // The rightmost factor acts first, which gives the order z, then x, then y.
  return qy * qx * qz;
}

Vec3 NormalizedOrZero(Vec3 v) {
  const float length = glm::length(v);
  if (length <= 0.00001f) return Vec3(0.0f);
  return v / length;
}

}  // namespace platform
