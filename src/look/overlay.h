#pragma once
// The window's own controls over the game: the sound switch and the pause button in the top
// corners, and the pause panel with Resume and Quit. They belong to the window, not to the
// match: a finger that lands on one never reaches the game. Where they are and whether they
// show is the look's, here; what they do is the host's. Drawing and tapping both place them
// through here, so what is seen is what is pressed.
#include "look/ui_canvas.h"
#include "platform/core/math.h"

namespace presentation {

struct OverlayState {
  bool muted = false;
  /// The pause panel is open.
  bool paused = false;
  /// A match is being played (the pause button shows).
  bool playing = false;
};

class Overlay {
 public:
  enum class Control { None, Sound, Pause, Resume, Quit };

  /// Whether `control` shows in `state`.
  static bool Shown(Control control, const OverlayState& state);
  /// Where `control` covers the screen: inside its safe area, and no side smaller than the
  /// canvas's smallest control.
  static PixelRect RectOf(Control control, const UiCanvas& canvas);
  /// The share of a control's height its label is drawn at.
  static float LabelShare();
  /// The control shown under `screen` [pixels, y up], or None.
  static Control At(platform::Vec2 screen, const OverlayState& state, const UiCanvas& canvas);

 private:
  static PixelRect PersonRectOf(Control control, const UiCanvas& canvas);
};

}  // namespace presentation
