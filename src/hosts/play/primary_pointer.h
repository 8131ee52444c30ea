#pragma once
// The game has one pointer, as a phone has one steering finger: the left mouse button, or the
// first finger down until it lifts. Further fingers, and the mouse while a finger is down, are
// ignored.
#include <optional>

#include "hosts/play/play_window.h"

namespace hosts {

class PrimaryPointer {
 public:
  /// Takes one change of a device; true when it pressed or lifted the pointer (a move, or a
  /// device that is not the pointer, gives false).
  bool Apply(const PointerEvent& event);

  bool held() const { return held_; }
  platform::Vec2 position() const { return position_; }
  /// Held now, or pressed since the last call: a click shorter than a frame still reaches the
  /// game for one frame.
  bool TakeHeldForFrame();

 private:
  bool held_ = false;
  bool wentDown_ = false;
  platform::Vec2 position_{0.0f};
  std::optional<std::int64_t> finger_;
};

}  // namespace hosts
