#pragma once
// A scripted pointer: from each step's frame on, the primary pointer is held or not at a
// position in pixels (origin at the bottom-left). Frames count from 0 at each scene load. Steps
// with a match number apply to that scene load only (1 for the first load of the run, as in the
// trace), which is how a recorded run of several matches plays back; steps without one apply to
// every load. A record also names what its match depends on besides the pointer: the seed, the
// level of its first match, the frame rate, the content (a fingerprint of its files) and the
// build that made it; a hand-written script need not.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace hosts {

struct InputStep {
  long frame = 0;
  bool down = false;
  platform::Vec2 position{0.0f};  // [pixels]; kept from the previous step when not given
  int match = 0;                  // the scene load it belongs to, from 1; 0: every load
};

struct InputScript {
  /// A script file longer than this is refused unread [bytes]: an hour of recorded play fits.
  static constexpr std::size_t kMaxFileBytes = 32u << 20;

  int width = platform::kDefaultScreen.width;    // [pixels]
  int height = platform::kDefaultScreen.height;  // [pixels]
  std::vector<InputStep> steps;  // in (match, frame) order

  // What the match depends on, when the script names it.
  std::optional<std::uint64_t> seed;
  std::optional<int> level;  // the first match's [1, 1000000]
  std::optional<int> fps;    // [frames per second, 1 to 1000]
  std::string content;       // FNV-1a 64 of levels.json then scene.json, 16 hex digits; empty: none
  std::string build;         // the version that recorded it; empty: none
  /// The file it was read from (for messages); empty for a script made in memory.
  std::string source;

  /// The content fingerprint as a record writes it.
  static std::string ContentText(std::uint64_t fingerprint);

  /// The step in force at `frame` of scene load `match`, or nullptr before its first step.
  const InputStep* At(long frame, int match = 1) const;

  /// Parses the script's JSON text; a malformed script throws std::invalid_argument with the
  /// reason. `source` names the file in the message.
  static InputScript Parse(const std::string& text, const std::string& source);
  /// Reads and parses a script file (a regular file of at most kMaxFileBytes).
  static InputScript Load(const std::string& path);
  /// The script as the text Parse reads back to the same steps, positions exact.
  std::string ToText() const;
};

}  // namespace hosts
