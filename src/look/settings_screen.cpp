#include "look/settings_screen.h"

namespace presentation {

namespace {

// The rows stand one under the other below the title, this far apart, each as wide as the
// result boards' card [reference pixels].
constexpr float kFirstRow = 360.0f;
constexpr float kRowStep = 185.0f;
constexpr platform::Vec2 kRowSize{900.0f, 140.0f};
constexpr platform::Vec2 kDoneSize{560.0f, 140.0f};
constexpr float kDoneHeight = -720.0f;

// The vibration row, which only the page may have, comes last: without it no row is missing.
constexpr Overlay::Control kRows[] = {Overlay::Control::SoundRow, Overlay::Control::ColorsRow,
                                      Overlay::Control::MotionRow, Overlay::Control::TextRow,
                                      Overlay::Control::VibrationRow};

const char* OnOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

SettingsScreen::Place SettingsScreen::PlaceOf(Overlay::Control control) {
  if (control == Overlay::Control::Done) return {{0.0f, kDoneHeight}, kDoneSize};
  for (std::size_t k = 0; k < std::size(kRows); ++k)
    if (kRows[k] == control) return {{0.0f, kFirstRow - kRowStep * static_cast<float>(k)}, kRowSize};
  return {};
}

bool SettingsScreen::Shown(Overlay::Control control, const OverlayState& state) {
  if (!state.settingsOpen) return false;
  if (control == Overlay::Control::VibrationRow) return state.vibration;
  return control == Overlay::Control::Done || PlaceOf(control).size.x > 0.0f;
}

std::vector<SettingsScreen::Row> SettingsScreen::Rows(const OverlayState& state) {
  const Appearance& a = state.appearance;
  std::vector<Row> rows{{Overlay::Control::SoundRow, "Sound", OnOff(!state.muted)},
                        {Overlay::Control::ColorsRow, "Colours", a.colors == ColorMode::Distinct ? "Distinct" : "Default"},
                        {Overlay::Control::MotionRow, "Reduced motion", OnOff(a.reducedMotion)},
                        {Overlay::Control::TextRow, "Text size", a.textSize == TextSize::Large ? "Large" : "Normal"}};
  if (state.vibration) rows.push_back({Overlay::Control::VibrationRow, "Vibration", OnOff(state.vibrationOn)});
  return rows;
}

}  // namespace presentation
