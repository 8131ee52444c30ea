/*
 * Sums real and game time over about a second of frames and returns their ratio only when the told
 * share changes.
 */
#include "hosts/web/slow_motion.h"

#include <algorithm>
#include <cmath>

namespace hosts {

std::optional<double> SlowMotion::Follow(double realSeconds, double gameSeconds) {
  if (realSeconds > kPause) return std::nullopt;
  real_ += realSeconds;
  game_ += gameSeconds;
  if (real_ < kWindowSeconds) return std::nullopt;
  const double share = game_ / real_;
  real_ = game_ = 0.0;
  double tell = told_;
  // A share of 0.58 gives floor(11.6) / 20 = 0.55.
  if (share < kSlowShare) tell = std::max(0.05, std::floor(share * 20.0 + 1e-9) / 20.0);
  else if (share > kKeepsPaceShare) tell = 1.0;
  if (tell == told_) return std::nullopt;
  told_ = tell;
  return tell;
}

}  // namespace hosts
