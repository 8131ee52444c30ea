#pragma once
// Rounding to whole numbers as std::floor and std::ceil do, through the processor's truncating
// conversion: the baseline x86-64 build calls the library for each std::floor and std::ceil,
// and the capsule fill rounds twice on every row of every capsule.
#include <cmath>

namespace platform {

/// Below this magnitude every float converts to an int and back exactly; at or above it a
/// float holds no fraction.
inline constexpr float kWholeFloats = 8388608.0f;  // 2^23

/// std::floor(x), except that a zero result may have the other sign.
inline float FloorWhole(float x) {
  if (!(std::abs(x) < kWholeFloats)) return std::floor(x);
  const float t = static_cast<float>(static_cast<int>(x));
  return t > x ? t - 1.0f : t;
}

/// std::ceil(x), except that a zero result may have the other sign.
inline float CeilWhole(float x) {
  if (!(std::abs(x) < kWholeFloats)) return std::ceil(x);
  const float t = static_cast<float>(static_cast<int>(x));
  return t < x ? t + 1.0f : t;
}

}  // namespace platform
