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
// On a person's screen the corner buttons stand this far in from the safe area's corners, and
// the pause panel's labels take this share of their button's height [points; share].
constexpr float kCornerMargin = 8.0f;
constexpr float kLabelShare = 0.46f;
constexpr float kPanelLabel = 140.0f * kLabelShare;  // [reference pixels]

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

// Quit, then Settings, stand each one button and a gap below the one before: how many
// buttons below Resume `control` stands.
float Below(Overlay::Control control) {
  return control == Overlay::Control::Quit ? 1.0f : control == Overlay::Control::PanelSettings ? 2.0f : 0.0f;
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
    // The settings screen has its own vibration row.
    case Control::VibrationSwitch: return state.vibration && !state.settingsOpen;
    case Control::Pause: return state.playing && !state.paused;
    case Control::Resume:
    case Control::Quit:
    case Control::PanelSettings: return state.paused && !state.settingsOpen;
    case Control::Settings: return state.start && !state.paused && !state.settingsOpen;
    case Control::None: return false;
    default: return SettingsScreen::Shown(control, state);
  }
}

float Overlay::LabelShare() { return kLabelShare; }

// The corner buttons in the corners of the whole safe area, whatever the game frame's shape;
// the pause panel's buttons tall enough for their labels at the player's text size.
PixelRect Overlay::PersonRectOf(Control control, const UiCanvas& canvas) {
  const Place p = PlaceOf(control);
  const PixelRect safe = canvas.safeArea();
  const float least = canvas.leastControl();
  if (p.fromTop) {
    const float side = std::max(p.size.y * canvas.scale(), least);
    const float margin = kCornerMargin * canvas.point();
    const float left = p.centre.x < 0.0f ? safe.left + margin : safe.left + safe.width - margin - side;
    return {left, safe.bottom + safe.height - margin - side, side, side};
  }
  const float height = std::max({p.size.y * canvas.scale(), least, canvas.TextPixels(kPanelLabel) / kLabelShare});
  const float width = std::max(p.size.x * canvas.scale(), height * 2.5f);
  platform::Vec2 at = canvas.ToScreen(p.centre);
  const float gap = std::max(kPanelGap * canvas.scale(), kCornerMargin * canvas.point());
  at.y -= Below(control) * (height + gap);
  return Inside({at.x - width * 0.5f, at.y - height * 0.5f, width, height}, safe);
}

PixelRect Overlay::RectOf(Control control, const UiCanvas& canvas) {
  if (control == Control::VibrationSwitch) {
    // Beside the sound button, toward the middle of the screen, a fifth of its width apart.
    const PixelRect sound = RectOf(Control::Sound, canvas);
    return {sound.left - sound.width * 1.2f, sound.bottom, sound.width, sound.height};
  }
  if (SettingsScreen::Has(control)) return Inside(SettingsScreen::RectOf(control, canvas), canvas.safeArea());
  if (canvas.forPerson()) return PersonRectOf(control, canvas);
  const Place p = PlaceOf(control);
  platform::Vec2 centre = p.centre;
  if (p.fromTop) centre.y += canvas.referenceHeight() * 0.5f;
  platform::Vec2 at = canvas.ToScreen(centre);
  // Never smaller than a finger presses well, and inside the screen's safe area.
  const platform::Vec2 size = glm::max(p.size * canvas.scale(), platform::Vec2(canvas.smallestControl()));
  at.y -= Below(control) * (size.y + kPanelGap * canvas.scale());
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
