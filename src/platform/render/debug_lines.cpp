/*
 * Builds wire shapes out of segments and appends them to one list, which grows until Clear. The
 * enabled check sits in Sphere and Ray; Circle records without looking, so a new caller has to
 * test the flag first.
 */
#include "platform/render/debug_lines.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {
// Enough segments that a sphere of the arena's sizes reads as round on a phone screen.
constexpr int kCircleSegments = 32;
}  // namespace

void DebugLines::Sphere(Vec3 centre, float radius, ColorF color) {
  if (!enabled) return;
  Circle(centre, kWorldRight, kWorldForward, radius, color);
  Circle(centre, kWorldRight, kWorldUp, radius, color);
  Circle(centre, kWorldForward, kWorldUp, radius, color);
}

void DebugLines::Ray(Vec3 from, Vec3 direction, float length, ColorF color) {
  if (!enabled) return;
  lines_.push_back({from, from + NormalizedOrZero(direction) * length, color});
}

void DebugLines::Circle(Vec3 centre, Vec3 axisA, Vec3 axisB, float radius, ColorF color) {
  const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(kCircleSegments);
  // Starts at angle 0 on axisA; 32 steps of 11.25 degrees, the last one included, bring the ring
  // back round to this point.
  Vec3 previous = centre + axisA * radius;
  for (int i = 1; i <= kCircleSegments; ++i) {
    const float angle = step * static_cast<float>(i);
    const Vec3 next = centre + (axisA * std::cos(angle) + axisB * std::sin(angle)) * radius;
    lines_.push_back({previous, next, color});
    previous = next;
  }
}

}  // namespace platform
