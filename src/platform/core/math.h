#pragma once
// Vector math of the engine: glm vectors and quaternions, with the few helpers the game's
// movement and steering need. Forward is +z, up is +y, right is +x.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kWorldForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kWorldRight{1.0f, 0.0f, 0.0f};

/// The identity rotation.
inline Quat IdentityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }
/// Rotation whose forward axis is `forward` and whose up axis leans toward `up`.
Quat LookRotation(Vec3 forward, Vec3 up = kWorldUp);
/// Normalised linear interpolation, along the shorter arc; t is clamped to 0..1.
Quat Nlerp(Quat from, Quat to, float t);
/// Spherical interpolation, along the shorter arc; t is clamped to 0..1.
Quat Slerp(Quat from, Quat to, float t);
/// Rotation by `radians` about the unit `axis`, as glm::angleAxis, with the portable sine and
/// cosine (portable_math.h), so that it is the same rotation in every build.
Quat AngleAxis(float radians, Vec3 axis);
/// Rotation from Euler angles in degrees, applied about z, then x, then y.
Quat EulerDegrees(float x, float y, float z);
/// The vector normalised, or zero when its length is 0.00001 or less.
Vec3 NormalizedOrZero(Vec3 v);

}  // namespace platform
