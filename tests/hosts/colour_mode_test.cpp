// The distinct colour mode, read back from screenshots of the busiest level: the painters'
// bodies, their paint and the bars wear the mode's colours and none shows a level's own colour
// where the mode draws it otherwise; the player's own paint carries a white edge along its
// border, in either mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "hosts/desktop_window_fixture.h"
#include "hosts/play/play_host.h"
#include "look/painter_palette.h"
#include "player/player.h"

namespace {

using namespace desktop_testing;
using presentation::ColorMode;
using presentation::PainterPalette;

class ColourModeTest : public DesktopWindowTest {
 protected:
  // Ten seconds of the busiest level played by the bot in `mode`, then drawn.
  std::unique_ptr<hosts::DesktopHost> PlayLevel12(const char* mode) {
    std::ofstream(data_.path() / "settings.json", std::ios::trunc)
        << R"({"level": 12, "colorMode": ")" << mode << "\"}";
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_);
    o.session.autopilot = true;
    o.screenshotFile = ShotPath();
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    host->session().RunUntil([] { return false; }, 60 * 10);
    host->Redraw();
    return host;
  }
};

// How many pixels show `c` (within a few shades).
int Showing(const Png& png, Color32 c) {
  int n = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) n += png.Near(x, y, c, 4);
  return n;
}

TEST_F(ColourModeTest, InTheDistinctModeEveryPainterWearsTheModesColourAndNoneItsLevelsOwn) {
  const auto& entries = PainterPalette::Of(ColorMode::Distinct).entries();
  for (const char* mode : {"default", "distinct"}) {
    SCOPED_TRACE(mode);
    auto host = PlayLevel12(mode);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    const Png png = Screenshot(*host);
    const bool distinct = std::string(mode) == "distinct";
    int authoredShown = 0, distinctShown = 0;
    for (const auto& [authored, shown] : entries) {
      // Only colours the mode moves well apart tell the two modes apart.
      if (std::abs(authored.r - shown.r) + std::abs(authored.g - shown.g) + std::abs(authored.b - shown.b) < 30) continue;
      authoredShown += Showing(png, authored);
      distinctShown += Showing(png, shown);
    }
    // A shade or a blend may come near the other mode's colour here and there.
    if (distinct) {
      EXPECT_GT(distinctShown, 5000);
      EXPECT_LT(authoredShown * 20, distinctShown) << "a painter still wears its level's colour";
    } else {
      EXPECT_GT(authoredShown, 5000);
      EXPECT_LT(distinctShown * 20, authoredShown);
    }
    std::printf("%s mode: %d pixels in the levels' colours, %d in the distinct ones\n", mode, authoredShown, distinctShown);
    // The player's paint is the mode's, with a white edge where it meets other colours.
    const Color32 own = PainterPalette::Of(distinct ? ColorMode::Distinct : ColorMode::Default).Display(kPlayerPaint);
    int edge = 0;
    for (int y = 1; y + 1 < png.height; ++y)
      for (int x = 1; x + 1 < png.width; ++x)
        edge += png.Near(x, y, {255, 255, 255, 255}, 60) && (png.Near(x - 1, y, own, 20) || png.Near(x + 1, y, own, 20) ||
                                                              png.Near(x, y - 1, own, 20) || png.Near(x, y + 1, own, 20));
    EXPECT_GT(edge, 200) << "no white edge along the player's paint";
  }
}

}  // namespace
