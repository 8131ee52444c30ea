#pragma once
// Colours as the game stores them (8-bit RGBA) and as widgets, materials and decals take them
// (floats 0..1). The two conversions live here and nowhere else.
#include <cstddef>
#include <cstdint>

namespace platform {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color32&, const Color32&) = default;
};

struct ColorF {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const ColorF&, const ColorF&) = default;
};

/// Each channel divided by 255.
ColorF ToFloat(Color32 c);
/// Each channel clamped to 0..1, times 255, rounded to nearest with halves to even.
Color32 ToColor32(ColorF c);
/// One channel of ToColor32.
std::uint8_t ToChannel8(float v);

/// Whether the `count` texels at `a` and at `b` hold the same bytes (std::memcmp's answer, found
/// sixteen bytes at a time in the browser, whose C library compares byte by byte).
bool SameTexels(const Color32* a, const Color32* b, std::size_t count);

/// Copies the `count` texels at `from` to `to`, which do not overlap (std::memcpy's result,
/// sixteen bytes at a time in the browser, whose C library calls out to JavaScript for a large
/// copy).
void CopyTexels(Color32* to, const Color32* from, std::size_t count);

}  // namespace platform
