#pragma once
// The colours the look's two renderers share, and the GLSL pieces both of their programs use.
#include "platform/render/color.h"
#include "platform/core/math.h"

namespace presentation {

/// A colour as the GL programs take it.
inline glm::vec4 ToVec4(platform::ColorF c) { return {c.r, c.g, c.b, c.a}; }

/// The dark blue-black of every outline, pupil and dark label, in the scene and on the HUD.
inline constexpr glm::vec4 kDark{0.1f, 0.11f, 0.16f, 1.0f};

/// GLSL: the signed distance from the edge of a box with rounded corners, negative inside. `q`
/// is how far the point lies past each straight side of the box shrunk by `radius` (abs(p) −
/// half size + radius), in the caller's units.
inline constexpr char kRoundedBoxDistance[] = R"(
float RoundedBoxDistance(vec2 q, float radius) {
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
)";

}  // namespace presentation
