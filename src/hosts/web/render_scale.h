#pragma once
// How many drawing-buffer pixels the page's canvas has per CSS pixel. It starts at the screen's
// device-pixel ratio, but at most kMostPixelRatio (past 2 a phone's screen shows little more
// while the GPU fills over twice the pixels), and steps down while frames miss their time on a
// GPU that cannot fill the screen at 60 Hz, then tries a step up again after a while of frames
// on time. It never goes below one pixel per CSS pixel (the screen's own ratio when lower), so
// the HUD's text stays as sharp as on a desktop screen. The game's match never sees the ratio:
// the pointer reaches it in shares of the screen, and drawing changes no game state.
namespace hosts {

class RenderScale {
 public:
  static constexpr double kMostPixelRatio = 2.0;
  static constexpr double kLeastPixelRatio = 1.0;
  /// Each step down draws this share of the pixels per CSS pixel of the step above.
  static constexpr double kStep = 0.85;
  /// Seconds of frames from the first one on that the start screen holds the ratio still.
  static constexpr double kStartHold = 10.0;

  /// The pixels per CSS pixel at the start, on a screen of `devicePixelRatio`.
  static double LargestPixelRatio(double devicePixelRatio);
  /// The pixels per CSS pixel to draw at now, on a screen of `devicePixelRatio`.
  double PixelRatio(double devicePixelRatio) const;
  /// Takes the time from the last frame to this one [seconds] (frames of the display's refresh,
  /// at most 60 a second) on a screen of `devicePixelRatio`, and whether the start screen shows;
  /// true when the ratio to draw at changed. The start screen's first kStartHold seconds are
  /// not judged: the page is still settling then (its last files, the GPU's first uses of each
  /// shader), a step costs the page a new drawing buffer, and the screen asks for no quick
  /// response; a match played is judged from its first frame.
  bool Follow(double frameSeconds, double devicePixelRatio, bool onStartScreen = false);
  /// Draws at `pixelRatio` from now on, whatever the frames take (0: adapt again).
  void Pin(double pixelRatio) { pinned_ = pixelRatio; }
  /// Steps below the largest ratio: 0 at the start.
  int step() const { return step_; }

 private:
  // A frame misses its time when it takes this much longer than a 60 Hz refresh.
  static constexpr double kMissedFrame = 1.25 / 60.0;
  // Frames are judged in windows of this many, or of this long when they come slower.
  static constexpr int kWindowFrames = 20;
  static constexpr double kWindowSeconds = 0.5;
  // A window with this share of missed frames steps down; one with at most the second share
  // counts toward stepping up.
  static constexpr double kStepDownShare = 0.3;
  static constexpr double kOnTimeShare = 0.1;
  // Seconds of windows on time before a step up is tried; doubled each time a step up had to
  // be taken back, up to the most.
  static constexpr double kFirstRaiseWait = 3.0;
  static constexpr double kMostRaiseWait = 48.0;
  // A gap this long is a tab woken up or a debugger stop, not a slow frame.
  static constexpr double kPause = 0.5;

  int step_ = 0;
  double pinned_ = 0.0;
  double shownSeconds_ = 0.0;  // frames' time since the first, up to kStartHold
  int windowFrames_ = 0, windowMissed_ = 0;
  double windowSeconds_ = 0.0;
  double onTimeSeconds_ = 0.0;
  double raiseWait_ = kFirstRaiseWait;
  // The window right after a step up decides whether it holds.
  bool justRaised_ = false;
};

}  // namespace hosts
