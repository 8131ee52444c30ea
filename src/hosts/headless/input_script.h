#pragma once
// A scripted pointer: from each step's frame on, the primary pointer is held or not at a
// position in pixels (origin at the bottom-left). Frames count from 0 at each scene load.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace hosts {

struct InputStep {
  long frame = 0;
  bool down = false;
  platform::Vec2 position{0.0f};  // [pixels]; kept from the previous step when not given
};

struct InputScript {
  int width = 1080;   // [pixels]
  int height = 1920;  // [pixels]
  std::vector<InputStep> steps;  // in frame order

  /// The step in force at `frame`, or nullptr before the first step.
  const InputStep* At(long frame) const;

  /// Parses the script's JSON text; a malformed script throws std::invalid_argument with the
  /// reason. `source` names the file in the message.
  static InputScript Parse(const std::string& text, const std::string& source);
  /// Reads and parses a script file.
  static InputScript Load(const std::string& path);
};

}  // namespace hosts
