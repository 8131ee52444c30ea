#pragma once
// Places the HUD and the screens on a person's screen, in points (CSS pixels), so that every
// text is large enough to read and every control large enough to press, at the player's text
// size, and nothing overlaps: the content's reference screen says where each widget goes and
// in what order from the top; here each grows to its least size, and the rows of widgets
// (the widgets side by side at one height) follow one another down the screen with their
// authored gaps, which shrink where the grown rows need the room. The window's corner
// buttons keep the top corners of the whole safe area, and a row that would reach under them
// moves below them. A screen wider than tall (a phone held sideways, a desktop window) spreads
// the rows across the room beside the game frame. A widget a row has no width for (two bars
// side by side whose texts grew) takes a row of its own. The window's own texts (who knocked
// the player out, the start screen's tips) join the rows too.
//
// A canvas without a point size gets the reference screen's places unchanged. It needs no GL.
#include <string>
#include <vector>

#include "look/ui_canvas.h"

namespace platform {
class Engine;
}

namespace presentation {

class FontMetrics;
struct MatchSnapshot;

/// The window's own words that the layout makes room for.
struct LayoutTexts {
  std::vector<std::string> tips;
  /// "Knocked out by", followed on screen by the rival's name.
  std::string knockedOutBy;
};

class ScreenLayout {
 public:
  /// The widest place the player's bar shows on its badge.
  static constexpr const char* kWidestRank = "8th";

  /// Measures texts with `font`, which must outlive the layout.
  explicit ScreenLayout(const FontMetrics& font) : font_(font) {}

  /// The page shows its vibration switch beside the sound button: the rows keep clear of it
  /// as of the corner buttons.
  void SetVibrationSwitch(bool shown) { vibrationSwitch_ = shown; }

  /// Places every active widget of `engine`'s scene, and the window's own texts of this frame
  /// (`snapshot`), on `canvas`'s screen, and hands the canvas the places.
  void Arrange(const platform::Engine& engine, const MatchSnapshot& snapshot, const LayoutTexts& texts,
               UiCanvas& canvas) const;

 private:
  const FontMetrics& font_;
  bool vibrationSwitch_ = false;
};

}  // namespace presentation
