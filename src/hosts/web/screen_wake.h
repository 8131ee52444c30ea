#pragma once
// Keeps a phone's screen on while a match is played (the browser's screen wake lock), asks for
// it again when the page shows again, and lets it go on the start and result screens. Where
// the browser has no wake lock the screen sleeps as it would. It changes nothing in the game.
namespace hosts {

class ScreenWake {
 public:
  /// Once a frame: whether a match is on the screen (paused or not).
  void Follow(bool matchOnScreen);

 private:
  bool held_ = false;
};

}  // namespace hosts
