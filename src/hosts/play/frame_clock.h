#pragma once
// How long each frame of real-time play lasts in game time, from the clock of the host's
// platform: what passed since the last frame, but never a leap, and never faster than the game
// needs.
namespace hosts {

class FrameClock {
 public:
  /// A frame longer than this is taken as this long (a dragged window, a debugger stop, a tab
  /// woken up): the game never leaps [seconds].
  static constexpr double kLongestFrame = 0.1;
  /// Frames come at most this often, whatever the display's rate: plenty for the game and kind
  /// to batteries [seconds].
  static constexpr double kShortestFrame = 1.0 / 60.0;

  /// Starts counting at `now` [seconds of the platform's clock].
  explicit FrameClock(double now) : last_(now) {}

  /// Whether a frame is due at `now`: false while less than kShortestFrame has passed (a
  /// display faster than 60 Hz skips its extra refreshes).
  bool Due(double now) const { return now - last_ >= kShortestFrame * kEarlyShare; }
  /// How long to wait from `now` before the next frame is due [seconds], 0 when it is due.
  double WaitBeforeNext(double now) const;
  /// Ends the frame at `now` and gives its game-time length [seconds].
  float Tick(double now);

 private:
  // A display refresh may come a little before the exact 1/60 s; it still counts as due.
  static constexpr double kEarlyShare = 0.9;
  double last_;
};

}  // namespace hosts
