#pragma once
// Keeps the pointer of a run as an input script: a step at the first frame of every scene load
// and at every frame where the pointer changes, each with its match number, so that the script
// replays the run's pointer exactly, frame for frame.
#include "hosts/headless/input_script.h"
#include "platform/core/math.h"

namespace hosts {

class InputRecorder {
 public:
  /// The pointer as frame `frame` of scene load `match` sees it, on a screen of
  /// `width` × `height` [pixels]. The script keeps the screen of the first frame; positions on
  /// a screen resized later are scaled to it.
  void Observe(int match, long frame, bool held, platform::Vec2 position, int width, int height);
  /// The steps so far.
  const InputScript& script() const { return script_; }

 private:
  InputScript script_;
  bool started_ = false;
  int match_ = 0;
  bool held_ = false;
  platform::Vec2 position_{0.0f};
};

}  // namespace hosts
