#include "platform/render/color.h"

#include <algorithm>
#include <cmath>

namespace platform {

ColorF ToFloat(Color32 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::uint8_t ToChannel8(float v) {
  if (std::isnan(v)) v = 0.0f;
  const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  // nearbyint follows the default rounding mode: to nearest, halves to even.
  return static_cast<std::uint8_t>(std::nearbyint(scaled));
}

Color32 ToColor32(ColorF c) {
  return {ToChannel8(c.r), ToChannel8(c.g), ToChannel8(c.b), ToChannel8(c.a)};
}

}  // namespace platform
