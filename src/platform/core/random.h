#pragma once
// The engine's shared random generator. Seeded once per run, so a run is reproducible.
#include <cstdint>

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { Seed(seed); }
  void Seed(std::uint64_t seed);

  /// Uniform integer in [lo, hi); lo when the range is empty.
  int Range(int lo, int hiExclusive);
  /// Uniform float in [lo, hi], both ends included.
  float Range(float lo, float hi);
  /// 64 fresh random bits.
  std::uint64_t Next();

 private:
  std::uint64_t state_[4] = {};
};

}  // namespace platform
