#pragma once
// Lines a drawing host may overlay on the scene to show what components see (a rival's sight
// and attack spheres, its walk-point ray). Nothing is recorded unless `enabled` is set, so a host
// that never draws them pays nothing.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/color.h"

namespace platform {

/// One straight segment in world space.
struct DebugLine {
  Vec3 from{0.0f};
  Vec3 to{0.0f};
  ColorF color;
};

class DebugLines {
 public:
  /// Record lines at all (the desktop host's --gizmos turns this on).
  bool enabled = false;

  /// A wire sphere: three circles about `centre`, one per world plane [world units].
  void Sphere(Vec3 centre, float radius, ColorF color);
  /// A segment from `from`, `length` along `direction` (normalised here) [world units].
  void Ray(Vec3 from, Vec3 direction, float length, ColorF color);
  /// Forgets every recorded line (the host, after drawing a frame).
  void Clear() { lines_.clear(); }
  /// The lines recorded since the last Clear, in the order they were asked for.
  const std::vector<DebugLine>& lines() const { return lines_; }

 private:
  void Circle(Vec3 centre, Vec3 axisA, Vec3 axisB, float radius, ColorF color);

  std::vector<DebugLine> lines_;
};

}  // namespace platform
