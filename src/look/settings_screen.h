#pragma once
// The settings screen: a dimmed screen over the start screen or the pause panel, with a row per
// choice (sound, colours, reduced motion, text size, and vibration where the page has it), each row
// a switch that a tap turns to its next value, and Done. It shows the choices and places the
// rows; the host keeps the choices and acts on the taps, as it does for the other controls.
#include <string>
#include <vector>

#include "look/overlay.h"

namespace presentation {

class SettingsScreen {
 public:
  /// A row's place on the reference screen: its centre from the screen's centre, y up, and its
  /// size [reference pixels].
  struct Place {
    platform::Vec2 centre{0.0f};
    platform::Vec2 size{0.0f};
  };
  /// A row as it reads now: what it sets and the value it holds.
  struct Row {
    Overlay::Control control = Overlay::Control::None;
    std::string label, value;
  };

  static constexpr const char* kTitle = "Settings";
  static constexpr const char* kDone = "Done";
  /// The title's height on the reference screen, from its centre [reference pixels].
  static constexpr float kTitleHeight = 560.0f;

  static Place PlaceOf(Overlay::Control control);
  /// Whether the screen's `control` shows in `state` (the vibration row only where the page
  /// vibrates).
  static bool Shown(Overlay::Control control, const OverlayState& state);
  /// The rows shown in `state`, top to bottom (Done apart).
  static std::vector<Row> Rows(const OverlayState& state);
};

}  // namespace presentation
