#pragma once
// The window's own controls over the game: the sound switch and the pause button in the top
// corners (the settings button in the pause button's corner on the start screen), the pause
// panel with Resume, Quit and Settings, and the settings screen's rows (look/settings_screen.h). They belong to the window, not to the
// match: a finger that lands on one never reaches the game. Where they are and whether they
// show is the look's, here; what they do is the host's. Drawing and tapping both place them
// through here, so what is seen is what is pressed.
#include "look/appearance.h"
#include "look/ui_canvas.h"
#include "platform/core/math.h"

namespace presentation {

struct OverlayState {
  bool muted = false;
  /// The pause panel is open.
  bool paused = false;
  /// A match is being played (the pause button shows).
  bool playing = false;
  /// The start screen is up (the settings button shows in its corner).
  bool start = false;
  /// The settings screen is open, over everything else but the sound switch.
  bool settingsOpen = false;
  /// The page can vibrate (the settings screen has a vibration row), and whether it does.
  bool vibration = false;
  bool vibrationOn = false;
  /// The player's choices, as the settings screen shows them.
  Appearance appearance;
};

class Overlay {
 public:
  enum class Control {
    None, Sound, Pause, Resume, Quit,
    // The page's vibration switch beside the sound button: placed here, drawn and pressed by
    // the page.
    VibrationSwitch,
    // The settings screen: opened from the start screen's corner or the pause panel; its rows.
    Settings, PanelSettings, SoundRow, VibrationRow, ColorsRow, MotionRow, TextRow, Done
  };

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
