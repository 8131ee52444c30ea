/*
 * Turns the pointer, seen frame by frame, into script steps, adding one when the match number or
 * the pointer differs from the last.
 */
#include "hosts/headless/input_recorder.h"

namespace hosts {

void InputRecorder::Observe(int match, long frame, bool held, platform::Vec2 position, int width, int height) {
  if (!started_) {
    script_.width = width;
    script_.height = height;
    started_ = true;
  }
  // A position 50 across on a screen 200 wide becomes 25 when the script's screen is 100 wide.
  if (width != script_.width || height != script_.height) {
    position.x *= static_cast<float>(script_.width) / static_cast<float>(width);
    position.y *= static_cast<float>(script_.height) / static_cast<float>(height);
  }
  if (match == match_ && held == held_ && position == position_) return;
  script_.steps.push_back({frame, held, position, match});
  match_ = match;
  held_ = held;
  position_ = position;
}

}  // namespace hosts
