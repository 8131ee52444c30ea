#pragma once
// Whether the match keeps pace with real time. A frame that takes longer than the game lets one
// frame last (FrameClock::kLongestFrame) advances the match by that much only, so on a device
// that draws fewer than ten frames a second the match runs slower than real time. The page then
// says so over its edge ("the game runs at 60% speed") rather than leave the player wondering;
// the line goes once frames come fast enough again.
#include <optional>

namespace hosts {

class SlowMotion {
 public:
  /// Takes one frame: `realSeconds` since the last one, `gameSeconds` the match advanced by.
  /// The share of real time to tell the page when it changed (1: the match keeps pace).
  std::optional<double> Follow(double realSeconds, double gameSeconds);

 private:
  // Judged over a second of frames; a share under the first is said, rounded down to 5%, and
  // said until the share is back above the second.
  static constexpr double kWindowSeconds = 1.0;
  static constexpr double kSlowShare = 0.9;
  static constexpr double kKeepsPaceShare = 0.97;
  // A gap this long is a tab woken up or a debugger stop, not a slow device.
  static constexpr double kPause = 1.0;

  double real_ = 0.0, game_ = 0.0;
  double told_ = 1.0;
};

}  // namespace hosts
