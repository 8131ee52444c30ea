#pragma once
// The page's offer of the match just played: on the result screens, a button under the
// screen's own controls downloads the run's record (what --record writes, so that
// `brushclash --headless --input FILE` replays it to the same trace), as a file named by its
// level and seed. It reads the game and changes nothing in it; taps on it are the page's.
#include <array>

namespace hosts {

class RecordButton {
 public:
  /// Once a frame: whether a result screen is up, and the box its controls fill on the page
  /// [CSS pixels: left, top, width, height].
  void Follow(bool resultShown, const std::array<float, 4>& controls);

 private:
  bool shown_ = false;
  std::array<float, 4> controls_{};
};

}  // namespace hosts
