#include "look/settings_screen.h"

#include <algorithm>
#include <iterator>

namespace presentation {

namespace {

// The title, the rows and Done stand one under the other, a slot apart, around the reference
// screen's middle; the rows are as wide as the result boards' card [reference pixels]. Where
// controls must be larger than laid out (a small screen), the slots grow with them.
constexpr float kSlot = 185.0f;
constexpr float kGap = 30.0f;
constexpr platform::Vec2 kRowSize{900.0f, 140.0f};
constexpr platform::Vec2 kDoneSize{560.0f, 140.0f};
// A row grown for large text keeps this share of the safe area's width at most.
constexpr float kWidestShare = 0.94f;
// In a row, in shares of its height: the label's inset from the left end, the value pill's
// inset from the row's edges and its least width; the pill is its value's width and this many
// text sizes wider.
constexpr float kLabelInset = 0.45f;
constexpr float kPillInset = 0.14f;
constexpr float kLeastPill = 1.2f;
constexpr float kPillPad = 1.2f;
// Slots from the top: the title, the rows, a free slot, Done; the middle slot sits at the
// reference screen's middle, a little above.
constexpr float kTitleSlot = 0.0f;
constexpr float kFirstRowSlot = 1.0f;
constexpr float kDoneSlot = 7.0f;
constexpr float kMiddleSlot = 3.5f;
constexpr float kMiddleHeight = -80.0f;

// The vibration row, which only the page may have, comes last: without it no row is missing.
constexpr Overlay::Control kRows[] = {Overlay::Control::SoundRow, Overlay::Control::ColorsRow,
                                      Overlay::Control::MotionRow, Overlay::Control::TextRow,
                                      Overlay::Control::VibrationRow};

// A row's or Done's height [pixels]: as laid out, never below a finger's least control, and
// tall enough for its label at the player's text size.
float ControlHeight(const UiCanvas& canvas) {
  return std::max({kRowSize.y * canvas.scale(), canvas.leastControl(),
                   canvas.TextPixels(kRowSize.y * SettingsScreen::kLabelShare) / SettingsScreen::kLabelShare});
}

// From one slot's middle to the next [pixels].
float SlotStep(const UiCanvas& canvas) {
  const float s = canvas.scale();
  return std::max(kSlot * s, ControlHeight(canvas) + kGap * s);
}

// How the rows stand: in one column, or, where one column would not fit the safe area's height
// (large text on a phone held sideways), side by side in two columns of kRowsPerColumn, with
// Done straight under them.
constexpr int kRowsPerColumn = 3;
struct Grid {
  bool twoColumns;
  float doneSlot, middleSlot;
};

Grid GridOf(const UiCanvas& canvas) {
  const float needed = kDoneSlot * SlotStep(canvas) + ControlHeight(canvas);
  if (needed <= canvas.safeArea().height) return {false, kDoneSlot, kMiddleSlot};
  const float done = kFirstRowSlot + static_cast<float>(kRowsPerColumn);
  return {true, done, done * 0.5f};
}

// The height of slot `slot`'s middle on the screen [pixels].
float SlotHeight(float slot, const UiCanvas& canvas) {
  return canvas.ToScreen({0.0f, kMiddleHeight}).y - (slot - GridOf(canvas).middleSlot) * SlotStep(canvas);
}

const char* OnOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

bool SettingsScreen::Has(Overlay::Control control) {
  return control == Overlay::Control::Done || std::find(std::begin(kRows), std::end(kRows), control) != std::end(kRows);
}

PixelRect SettingsScreen::RectOf(Overlay::Control control, const UiCanvas& canvas) {
  const auto row = std::find(std::begin(kRows), std::end(kRows), control);
  const bool done = control == Overlay::Control::Done;
  if (!done && row == std::end(kRows)) return {};
  const Grid grid = GridOf(canvas);
  const int index = static_cast<int>(row - std::begin(kRows));
  const int perColumn = grid.twoColumns ? kRowsPerColumn : static_cast<int>(std::size(kRows));
  const float slot = done ? grid.doneSlot : kFirstRowSlot + static_cast<float>(index % perColumn);
  const float height = ControlHeight(canvas);
  const platform::Vec2 laid = (done ? kDoneSize : kRowSize) * canvas.scale();
  // As wide as its height asks, but never wider than the screen's safe area (its half, beside
  // another column).
  const float gap = kGap * canvas.scale();
  const float room = grid.twoColumns && !done ? (canvas.safeArea().width * kWidestShare - gap) * 0.5f
                                              : canvas.safeArea().width * kWidestShare;
  const float width = std::min(std::max(laid.x, height * laid.x / laid.y), room);
  const platform::Vec2 size(std::max(width, std::min(laid.x, room)), height);
  float x = canvas.ToScreen({0.0f, 0.0f}).x;
  if (grid.twoColumns && !done) x += (index < perColumn ? -1.0f : 1.0f) * (size.x + gap) * 0.5f;
  const float y = SlotHeight(slot, canvas);
  return {x - size.x * 0.5f, y - size.y * 0.5f, size.x, size.y};
}

SettingsScreen::RowParts SettingsScreen::PartsOf(const PixelRect& row, float valueWidth) {
  RowParts parts;
  parts.textSize = row.height * kLabelShare;
  parts.labelAt = {row.left + row.height * kLabelInset, row.bottom + row.height * 0.5f};
  const float inset = row.height * kPillInset;
  const float width = std::max(valueWidth * parts.textSize + parts.textSize * kPillPad, row.height * kLeastPill);
  parts.pill = {row.left + row.width - inset - width, row.bottom + inset, width, row.height - 2.0f * inset};
  return parts;
}

platform::Vec2 SettingsScreen::TitleAt(const UiCanvas& canvas) {
  return {canvas.ToScreen({0.0f, 0.0f}).x, SlotHeight(kTitleSlot, canvas)};
}

bool SettingsScreen::Shown(Overlay::Control control, const OverlayState& state) {
  if (!state.settingsOpen) return false;
  if (control == Overlay::Control::VibrationRow) return state.vibration;
  return Has(control);
}

std::vector<SettingsScreen::Row> SettingsScreen::Rows(const OverlayState& state) {
  const Appearance& a = state.appearance;
  std::vector<Row> rows{{Overlay::Control::SoundRow, "Sound", OnOff(!state.muted)},
                        {Overlay::Control::ColorsRow, "Colours", a.colors == ColorMode::Distinct ? "Distinct" : "Default"},
                        {Overlay::Control::MotionRow, "Motion", a.reducedMotion ? "Reduced" : "Full"},
                        {Overlay::Control::TextRow, "Text size", a.textSize == TextSize::Large ? "Large" : "Normal"}};
  if (state.vibration) rows.push_back({Overlay::Control::VibrationRow, "Vibration", OnOff(state.vibrationOn)});
  return rows;
}

}  // namespace presentation
