// The settings screen's rows on a person's phone: each row a finger's size at least, its label
// and its value as large as every other text, the label clear of the value's pill, the pill
// holding its value, and no row over another or over Done, upright and sideways, at both text
// sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "look/font_metrics.h"
#include "look/overlay.h"
#include "look/settings_screen.h"
#include "look/ui_canvas.h"

namespace {

using presentation::Overlay;
using presentation::OverlayState;
using presentation::PixelRect;
using presentation::SettingsScreen;
using presentation::TextSize;
using presentation::UiCanvas;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Phone {
  const char* name;
  float width, height;  // [points]
  float pixelsPerPoint;
};

const Phone kPhones[] = {{"390x844 at 1x", 390, 844, 1}, {"390x844 at 3x", 390, 844, 3}, {"844x390 sideways", 844, 390, 2}};

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.bottom < b.bottom + b.height &&
         b.bottom < a.bottom + a.height;
}

bool Inside(const PixelRect& r, const PixelRect& area) {
  constexpr float e = 1e-3f;
  return r.left >= area.left - e && r.bottom >= area.bottom - e && r.left + r.width <= area.left + area.width + e &&
         r.bottom + r.height <= area.bottom + area.height + e;
}

// Every value a row can show.
std::vector<std::string> ValuesOf(Overlay::Control row) {
  switch (row) {
    case Overlay::Control::ColorsRow: return {"Default", "Distinct"};
    case Overlay::Control::MotionRow: return {"Full", "Reduced"};
    case Overlay::Control::TextRow: return {"Normal", "Large"};
    default: return {"On", "Off"};
  }
}

TEST(SettingsRows, EveryRowReadsAndPressesOnAPhoneAtBothTextSizes) {
  const presentation::FontMetrics font(kFont);
  for (const Phone& phone : kPhones)
    for (const TextSize size : {TextSize::Normal, TextSize::Large}) {
      SCOPED_TRACE(std::string(phone.name) + (size == TextSize::Large ? ", large text" : ", normal text"));
      const float p = phone.pixelsPerPoint;
      UiCanvas canvas(1080, 1920);
      canvas.SetScreen(static_cast<int>(phone.width * p), static_cast<int>(phone.height * p));
      canvas.SetPoint(p);
      canvas.SetTextSize(size);
      OverlayState state;
      state.settingsOpen = true;
      state.vibration = true;  // the page's row too: the most rows there are
      state.appearance.textSize = size;
      const float leastText = UiCanvas::kLeastText * p * (size == TextSize::Large ? UiCanvas::kLargeText : 1.0f);
      std::vector<PixelRect> taken{Overlay::RectOf(Overlay::Control::Done, canvas)};
      for (const SettingsScreen::Row& row : SettingsScreen::Rows(state)) {
        SCOPED_TRACE(row.label);
        const PixelRect r = Overlay::RectOf(row.control, canvas);
        EXPECT_TRUE(Inside(r, canvas.safeArea()));
        EXPECT_GE(r.height, UiCanvas::kLeastControl * p - 0.01f);
        for (const PixelRect& other : taken) EXPECT_FALSE(Overlap(r, other));
        taken.push_back(r);
        for (const std::string& value : ValuesOf(row.control)) {
          const SettingsScreen::RowParts parts = SettingsScreen::PartsOf(r, font.WidthPerEm(value));
          EXPECT_GE(parts.textSize, leastText - 0.01f);
          EXPECT_LE(font.WidthPerEm(value) * parts.textSize, parts.pill.width) << value << " leaves its pill";
          EXPECT_LT(parts.labelAt.x + font.WidthPerEm(row.label) * parts.textSize, parts.pill.left)
              << "the label runs under " << value;
          EXPECT_TRUE(Inside(parts.pill, r)) << value;
        }
      }
    }
}

}  // namespace
