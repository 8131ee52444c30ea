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
  /// A row as it reads now: what it sets and the value it holds.
  struct Row {
    Overlay::Control control = Overlay::Control::None;
    std::string label, value;
  };

  static constexpr const char* kTitle = "Settings";
  static constexpr const char* kDone = "Done";
  /// A row's label and value take this share of its height.
  static constexpr float kLabelShare = 0.36f;

  /// Whether `control` is one of the screen's (its rows and Done).
  static bool Has(Overlay::Control control);
  /// Where the screen's `control` covers the screen [pixels]: the rows one under the other and
  /// Done below them, never smaller than the canvas's smallest control and never overlapping.
  static PixelRect RectOf(Overlay::Control control, const UiCanvas& canvas);
  /// Where the title's middle stands [pixels].
  static platform::Vec2 TitleAt(const UiCanvas& canvas);
  /// Whether the screen's `control` shows in `state` (the vibration row only where the page
  /// vibrates).
  static bool Shown(Overlay::Control control, const OverlayState& state);
  /// The rows shown in `state`, top to bottom (Done apart).
  static std::vector<Row> Rows(const OverlayState& state);

  /// How a row at `row` draws its label and its value's pill [pixels], for a value `valueWidth`
  /// wide at a size of one (em): the label from the left end, the pill at the right end.
  struct RowParts {
    platform::Vec2 labelAt;  // the label's left end, at its middle height
    float textSize = 0.0f;   // the label's and the value's
    PixelRect pill;
  };
  static RowParts PartsOf(const PixelRect& row, float valueWidth);
};

}  // namespace presentation
