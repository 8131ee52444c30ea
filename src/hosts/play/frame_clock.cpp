/*
 * Measures waits and frame lengths from the last Tick, or from construction before the first.
 */
#include "hosts/play/frame_clock.h"

#include <algorithm>

namespace hosts {

double FrameClock::WaitBeforeNext(double now) const {
  return std::max(0.0, kShortestFrame - (now - last_));
}

float FrameClock::Tick(double now) {
  const double frame = std::clamp(now - last_, 0.0, kLongestFrame);
  // After a 0.5 s gap the frame is 0.1 s, and the other 0.4 s are dropped here, not caught up.
  last_ = now;
  return static_cast<float>(frame);
}

}  // namespace hosts
