#pragma once
// Game time of the loaded scene.

namespace platform {

struct Time {
  /// Fixed steps in a second of game time.
  static constexpr int kStepsPerSecond = 50;
  /// Length of one fixed step [seconds].
  static constexpr float kFixedStep = 1.0f / kStepsPerSecond;

  /// Duration of the current frame [seconds]; inside a fixed step it reads kFixedStep.
  float frameDelta = 0.0f;
  /// Game time since the scene was loaded, this frame's duration included [seconds].
  double now = 0.0;
  /// Frames since the scene was loaded; 0 during the first frame.
  long frame = 0;
};

}  // namespace platform
