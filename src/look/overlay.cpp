#include "look/overlay.h"

#include <algorithm>

#include "look/settings_screen.h"

namespace presentation {

namespace {

struct Place {
  platform::Vec2 centre;  // from the reference screen's top corners or its centre [pixels]
  platform::Vec2 size;
  bool fromTop;
};

// The corner buttons sit in the reference screen's top corners, clear of the level and the
// countdown; the pause panel's buttons stand one above the other in the middle, Quit this far
// below Resume's bottom edge [reference pixels].
constexpr float kPanelGap = 50.0f;

Place PlaceOf(Overlay::Control control) {
  switch (control) {
    case Overlay::Control::Sound: return {{470.0f, -75.0f}, {110.0f, 110.0f}, true};
    case Overlay::Control::Pause:
    case Overlay::Control::Settings: return {{-470.0f, -75.0f}, {110.0f, 110.0f}, true};
    case Overlay::Control::Resume:
    case Overlay::Control::Quit:
    case Overlay::Control::PanelSettings: return {{0.0f, 40.0f}, {560.0f, 140.0f}, false};
    default: break;
  }
  return {{0.0f, 0.0f}, {0.0f, 0.0f}, false};
}

// `r` moved the least that puts it inside `area` (where it fits).
PixelRect Inside(PixelRect r, const PixelRect& area) {
  r.left = std::max(area.left, std::min(r.left, area.left + area.width - r.width));
  r.bottom = std::max(area.bottom, std::min(r.bottom, area.bottom + area.height - r.height));
  return r;
}

}  // namespace

bool Overlay::Shown(Control control, const OverlayState& state) {
  switch (control) {
    case Control::Sound: return true;
    case Control::Pause: return state.playing && !state.paused;
    case Control::Resume:
    case Control::Quit:
    case Control::PanelSettings: return state.paused && !state.settingsOpen;
    case Control::Settings: return state.start && !state.paused && !state.settingsOpen;
    case Control::None: return false;
    default: return SettingsScreen::Shown(control, state);
  }
}

PixelRect Overlay::RectOf(Control control, const UiCanvas& canvas) {
  if (SettingsScreen::Has(control)) return Inside(SettingsScreen::RectOf(control, canvas), canvas.safeArea());
  const Place p = PlaceOf(control);
  platform::Vec2 centre = p.centre;
  if (p.fromTop) centre.y += canvas.referenceHeight() * 0.5f;
  platform::Vec2 at = canvas.ToScreen(centre);
  // Never smaller than a finger presses well, and inside the screen's safe area.
  const platform::Vec2 size = glm::max(p.size * canvas.scale(), platform::Vec2(canvas.smallestControl()));
  // Quit, then Settings, stand each one button and a gap below the one before.
  const float below = control == Control::Quit ? 1.0f : control == Control::PanelSettings ? 2.0f : 0.0f;
  at.y -= below * (size.y + kPanelGap * canvas.scale());
  return Inside({at.x - size.x * 0.5f, at.y - size.y * 0.5f, size.x, size.y}, canvas.safeArea());
}

Overlay::Control Overlay::At(platform::Vec2 screen, const OverlayState& state, const UiCanvas& canvas) {
  for (const Control c : {Control::Resume, Control::Quit, Control::PanelSettings, Control::Sound, Control::Pause,
                          Control::Settings, Control::SoundRow, Control::VibrationRow, Control::ColorsRow,
                          Control::MotionRow, Control::TextRow, Control::Done})
    if (Shown(c, state) && RectOf(c, canvas).Contains(screen)) return c;
  return Control::None;
}

}  // namespace presentation
