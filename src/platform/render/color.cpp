/*
 * Converts colours between bytes and floats, and compares or copies runs of texels as raw bytes.
 * With WebAssembly SIMD the bulk goes through 16-byte vectors and the C library takes only the
 * remainder. In other builds the index stays 0, so the library call handles the whole run.
 */
#include "platform/render/color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace platform {

ColorF ToFloat(Color32 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::uint8_t ToChannel8(float v) {
  // NaN would pass through clamp, and converting it to an integer is undefined, so it becomes 0
  // first.
  if (std::isnan(v)) v = 0.0f;
  const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  // nearbyint follows the default rounding mode: to nearest, halves to even.
  return static_cast<std::uint8_t>(std::nearbyint(scaled));
}

Color32 ToColor32(ColorF c) {
  return {ToChannel8(c.r), ToChannel8(c.g), ToChannel8(c.b), ToChannel8(c.a)};
}

bool SameTexels(const Color32* a, const Color32* b, std::size_t count) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  const std::size_t bytes = count * sizeof(Color32);
  std::size_t i = 0;
#if defined(__wasm_simd128__)
  // Four 16-byte differences are or-ed together so one test covers 64 bytes; any bit left set
  // means a mismatch.
  for (; i + 64 <= bytes; i += 64) {
    const v128_t d0 = wasm_v128_xor(wasm_v128_load(x + i), wasm_v128_load(y + i));
    const v128_t d1 = wasm_v128_xor(wasm_v128_load(x + i + 16), wasm_v128_load(y + i + 16));
    const v128_t d2 = wasm_v128_xor(wasm_v128_load(x + i + 32), wasm_v128_load(y + i + 32));
    const v128_t d3 = wasm_v128_xor(wasm_v128_load(x + i + 48), wasm_v128_load(y + i + 48));
    if (wasm_v128_any_true(wasm_v128_or(wasm_v128_or(d0, d1), wasm_v128_or(d2, d3)))) return false;
  }
  for (; i + 16 <= bytes; i += 16)
    if (wasm_v128_any_true(wasm_v128_xor(wasm_v128_load(x + i), wasm_v128_load(y + i)))) return false;
#endif
  // For 5 texels, 20 bytes, the vector loop takes 16 and memcmp the last 4.
  return bytes == i || std::memcmp(x + i, y + i, bytes - i) == 0;
}

void CopyTexels(Color32* to, const Color32* from, std::size_t count) {
  auto* y = reinterpret_cast<unsigned char*>(to);
  const auto* x = reinterpret_cast<const unsigned char*>(from);
  const std::size_t bytes = count * sizeof(Color32);
  std::size_t i = 0;
#if defined(__wasm_simd128__)
  for (; i + 16 <= bytes; i += 16) wasm_v128_store(y + i, wasm_v128_load(x + i));
#endif
  if (bytes > i) std::memcpy(y + i, x + i, bytes - i);
}

}  // namespace platform
