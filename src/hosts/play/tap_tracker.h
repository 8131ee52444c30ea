#pragma once
// Turns presses and releases of one pointer into taps on the result screens' controls: a tap
// presses a control when it goes down and comes up on that same control.
#include "platform/core/math.h"

namespace platform {
class Button;
class Engine;
}  // namespace platform

namespace presentation {
class UiCanvas;
}  // namespace presentation

namespace hosts {

class TapTracker {
 public:
  /// The control that this state of the pointer completes a tap on, or nullptr.
  platform::Button* Track(bool held, platform::Vec2 position, const presentation::UiCanvas& canvas,
                          const platform::Engine& engine);

 private:
  bool held_ = false;
  platform::Vec2 downAt_{0.0f};
};

}  // namespace hosts
