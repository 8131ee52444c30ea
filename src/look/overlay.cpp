#include "look/overlay.h"

namespace presentation {

namespace {

struct Place {
  platform::Vec2 centre;  // from the reference screen's top corners or its centre [pixels]
  platform::Vec2 size;
  bool fromTop;
};

// The corner buttons sit in the reference screen's top corners, clear of the level and the
// countdown; the pause panel's buttons stand one above the other in the middle.
Place PlaceOf(Overlay::Control control) {
  switch (control) {
    case Overlay::Control::Sound: return {{470.0f, -75.0f}, {110.0f, 110.0f}, true};
    case Overlay::Control::Pause: return {{-470.0f, -75.0f}, {110.0f, 110.0f}, true};
    case Overlay::Control::Resume: return {{0.0f, 40.0f}, {560.0f, 140.0f}, false};
    case Overlay::Control::Quit: return {{0.0f, -150.0f}, {560.0f, 140.0f}, false};
    case Overlay::Control::None: break;
  }
  return {{0.0f, 0.0f}, {0.0f, 0.0f}, false};
}

}  // namespace

bool Overlay::Shown(Control control, const OverlayState& state) {
  switch (control) {
    case Control::Sound: return true;
    case Control::Pause: return state.playing && !state.paused;
    case Control::Resume:
    case Control::Quit: return state.paused;
    case Control::None: break;
  }
  return false;
}

PixelRect Overlay::RectOf(Control control, const UiCanvas& canvas) {
  const Place p = PlaceOf(control);
  platform::Vec2 centre = p.centre;
  if (p.fromTop) centre.y += canvas.referenceHeight() * 0.5f;
  const platform::Vec2 at = canvas.ToScreen(centre);
  const platform::Vec2 size = p.size * canvas.scale();
  return {at.x - size.x * 0.5f, at.y - size.y * 0.5f, size.x, size.y};
}

Overlay::Control Overlay::At(platform::Vec2 screen, const OverlayState& state, const UiCanvas& canvas) {
  for (const Control c : {Control::Resume, Control::Quit, Control::Sound, Control::Pause})
    if (Shown(c, state) && RectOf(c, canvas).Contains(screen)) return c;
  return Control::None;
}

}  // namespace presentation
