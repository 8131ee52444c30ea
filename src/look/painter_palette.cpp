#include "look/painter_palette.h"

namespace presentation {

namespace {

using platform::Color32;

// The distinct palette, by the colours the levels give their painters. The player is a deep
// blue, darker than every rival, so it stands apart in grey and for every kind of colour
// vision; the rivals keep the families their names say (Sunny yellow, Lime green...), moved
// until each two stay apart under protanopia, deuteranopia and tritanopia, and from the clean
// floor. tests/look/painter_palette_test.cpp measures it.
constexpr PainterPalette::Entry kDistinct[] = {
    {{33, 118, 255, 255}, {15, 48, 145, 255}},    // the player
    {{250, 205, 20, 255}, {255, 217, 33, 255}},   // Sunny
    {{255, 99, 178, 255}, {255, 93, 159, 255}},   // Rose
    {{18, 170, 156, 255}, {19, 166, 156, 255}},   // Teal
    {{230, 57, 70, 255}, {233, 41, 65, 255}},     // Ruby
    {{255, 146, 0, 255}, {213, 156, 6, 255}},     // Mango
    {{76, 201, 62, 255}, {145, 207, 131, 255}},   // Lime
    {{142, 68, 173, 255}, {162, 95, 222, 255}},   // Violet
};

bool SameRgb(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

const PainterPalette& PainterPalette::Of(ColorMode mode) {
  static const PainterPalette authored{{}};
  static const PainterPalette distinct{kDistinct};
  return mode == ColorMode::Distinct ? distinct : authored;
}

Color32 PainterPalette::Display(Color32 authored) const {
  for (const Entry& e : entries_)
    if (SameRgb(e.first, authored)) return {e.second.r, e.second.g, e.second.b, authored.a};
  return authored;
}

platform::ColorF PainterPalette::Display(platform::ColorF authored) const {
  if (identity()) return authored;
  const Color32 c = platform::ToColor32(authored);
  for (const Entry& e : entries_)
    if (SameRgb(e.first, c)) {
      platform::ColorF out = platform::ToFloat(e.second);
      out.a = authored.a;
      return out;
    }
  return authored;
}

}  // namespace presentation
