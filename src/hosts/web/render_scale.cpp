/*
 * Turns frame times into a step count, and that count into a pixel ratio. Follow judges frames a
 * window at a time: many misses step down, a long enough run of on-time windows steps up.
 * PixelRatio computes the ratio afresh from the step.
 */
#include "hosts/web/render_scale.h"

#include <algorithm>
#include <cmath>

namespace hosts {

double RenderScale::LargestPixelRatio(double devicePixelRatio) {
  return std::min(std::max(devicePixelRatio, 0.25), kMostPixelRatio);
}

double RenderScale::PixelRatio(double devicePixelRatio) const {
  const double most = LargestPixelRatio(devicePixelRatio);
  const double least = std::min(most, kLeastPixelRatio);
  if (pinned_ > 0.0) return std::clamp(pinned_, 0.25, most);
  return std::max(least, most * std::pow(kStep, step_));
}

bool RenderScale::Follow(double frameSeconds, double devicePixelRatio, bool onStartScreen) {
  if (pinned_ > 0.0 || frameSeconds > kPause) return false;
  if (shownSeconds_ < kStartHold) shownSeconds_ += frameSeconds;
  if (onStartScreen && shownSeconds_ < kStartHold) return false;
  ++windowFrames_;
  windowSeconds_ += frameSeconds;
  if (frameSeconds > kMissedFrame) ++windowMissed_;
  if (windowFrames_ < kWindowFrames && !(windowSeconds_ >= kWindowSeconds && windowFrames_ >= 3)) return false;

  const double missed = static_cast<double>(windowMissed_) / windowFrames_;
  const double seconds = windowSeconds_;
  windowFrames_ = windowMissed_ = 0;
  windowSeconds_ = 0.0;
  const bool raised = justRaised_;
  justRaised_ = false;

  if (missed >= kStepDownShare) {
    onTimeSeconds_ = 0.0;
    // A step up that did not hold is tried again later, and later each time.
    if (raised) raiseWait_ = std::min(raiseWait_ * 2.0, kMostRaiseWait);
    // At the least ratio already: nothing left to lower.
    const double now = PixelRatio(devicePixelRatio);
    // The step is tried and undone if the ratio stays put: from 2.0, step 5 (0.89) is already held
    // at 1.0, so a sixth would only delay later raises.
    ++step_;
    if (PixelRatio(devicePixelRatio) < now) return true;
    --step_;
    return false;
  }
  // A window between the two shares changes no step but restarts the wait, so on-time windows must
  // follow one another.
  if (missed > kOnTimeShare || step_ == 0) {
    onTimeSeconds_ = 0.0;
    return false;
  }
  onTimeSeconds_ += seconds;
  if (onTimeSeconds_ < raiseWait_) return false;
  onTimeSeconds_ = 0.0;
  --step_;
  justRaised_ = true;
  return true;
}

}  // namespace hosts
