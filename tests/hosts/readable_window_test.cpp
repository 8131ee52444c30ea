// Every text the window draws reads against what is drawn behind it, measured on real
// screenshots at the busiest moments (level 12 in play, its result board, the start screen):
// the letters' own colour against the edge around them (their outline or their plate) has a
// contrast of at least 4.5:1, as the relative luminance of sRGB defines it; on a 390 × 844
// phone at one and three pixels a point, held sideways, and in a 16:9 desktop window, and at
// the large text size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hosts/desktop_window_fixture.h"
#include "hosts/player_settings.h"
#include "look/ui_canvas.h"
#include "look/ui_renderer.h"
#include "platform/ui/text.h"
#include "screens/ui_manager.h"

namespace {

using namespace desktop_testing;
using presentation::PixelRect;

struct WindowShape {
  const char* name;
  int width, height;  // [pixels]
  float pixelsPerPoint;
  presentation::TextSize textSize = presentation::TextSize::Normal;
};

const WindowShape kShapes[] = {
    {"390x844 phone, 3 pixels a point", 1170, 2532, 3},
    {"390x844 phone, 1 pixel a point", 390, 844, 1},
    {"390x844 phone held sideways, 2 pixels a point", 1688, 780, 2},
    {"16:9 desktop window", 1280, 720, 1},
    {"390x844 phone, 2 pixels a point, large text", 780, 1688, 2, presentation::TextSize::Large},
    {"390x844 phone held sideways, large text", 844, 390, 1, presentation::TextSize::Large},
};

// The relative luminance of an 8-bit sRGB colour.
float Luminance(const unsigned char* p) {
  const auto linear = [](unsigned char c) {
    const float v = static_cast<float>(c) / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * linear(p[0]) + 0.7152f * linear(p[1]) + 0.0722f * linear(p[2]);
}

/// What one text measures on a screenshot.
struct Reading {
  int ink = 0;          // pixels of the letters' own colour
  float contrast = 0;   // theirs against the brighter part of the edge round them
};

// The letters are the pixels of `ink` in `box` (y up); the edge round them is every other
// pixel within `edge` pixels of one (past the first, where letters blend into their edge).
// Its brightest fifth stands for what the eye sees behind the letters.
Reading Read(const Png& png, const PixelRect& box, Color32 ink, int edge) {
  const int x0 = std::max(0, static_cast<int>(box.left)), x1 = std::min(png.width - 1, static_cast<int>(box.left + box.width));
  const int y0 = std::max(0, png.height - 1 - static_cast<int>(box.bottom + box.height));
  const int y1 = std::min(png.height - 1, png.height - 1 - static_cast<int>(box.bottom));
  const auto isInk = [&](int x, int y) { return png.Near(x, y, ink, 6); };
  Reading r;
  std::vector<float> around;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (isInk(x, y)) {
        ++r.ink;
        continue;
      }
      int nearest = edge + 1;
      for (int dy = -edge; dy <= edge; ++dy)
        for (int dx = -edge; dx <= edge; ++dx)
          if (isInk(x + dx, y + dy)) nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
      if (nearest >= 2 && nearest <= edge) around.push_back(Luminance(&png.rgba[(static_cast<std::size_t>(y) * png.width + x) * 4]));
    }
  if (r.ink == 0 || around.empty()) return r;
  std::sort(around.begin(), around.end());
  const float behind = around[around.size() * 4 / 5];
  const unsigned char inkBytes[3] = {ink.r, ink.g, ink.b};
  const float letters = Luminance(inkBytes);
  r.contrast = (std::max(letters, behind) + 0.05f) / (std::min(letters, behind) + 0.05f);
  return r;
}

class ReadableWindowTest : public DesktopWindowTest {
 protected:
  std::unique_ptr<hosts::DesktopHost> OpenShaped(const WindowShape& shape) {
    // The player's text size is a choice kept in the settings, as the settings screen keeps it.
    platform::Settings settings(data_.path(), hosts::PlayerSettings::Ranges(), "settings.json",
                                hosts::PlayerSettings::Choices());
    settings.SetInt("level", 12);
    if (shape.textSize == presentation::TextSize::Large) settings.SetWord("textSize", "large");
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_, 1);
    o.session.autopilot = true;
    o.screenshotFile = ShotPath();
    o.windowWidth = shape.width;
    o.windowHeight = shape.height;
    o.pixelsPerPoint = shape.pixelsPerPoint;
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    return host;
  }

  /// Every text of the screen shown now, read on a fresh screenshot; each must have letters
  /// and 4.5:1 against its edge.
  void ExpectEveryTextReads(hosts::DesktopHost& host, const std::string& moment) {
    SCOPED_TRACE(moment);
    host.Redraw();
    const Png png = Screenshot(host);
    const presentation::UiCanvas& canvas = host.play().canvas();
    const presentation::Places& places = canvas.places();
    constexpr Color32 kWhite{255, 255, 255, 255};
    int read = 0;
    // Letters with an outline are read against it; a plate's letters have none, and their
    // edge is the plate.
    const auto expectReads = [&](const std::string& what, const PixelRect& box, Color32 ink, float size) {
      const int edge = std::max(2, static_cast<int>(presentation::UiRenderer::OutlineWidth(size)));
      const Reading r = Read(png, box, ink, edge);
      EXPECT_GT(r.ink, 10) << what << ": no letters where the layout put them";
      EXPECT_GE(r.contrast, 4.5f) << what;
      ++read;
    };
    presentation::UiCanvas::VisitActive(host.engine(), [&](const platform::Object& o) {
      const auto* text = o.GetComponent<platform::Text>();
      if (!text || !text->enabled() || text->text().empty()) return;
      const presentation::TextPlace* place = canvas.PlaceOf(*text);
      ASSERT_NE(place, nullptr) << text->text();
      // The countdown turns red for its last seconds: measured while it is white.
      const float half = place->size * 0.7f * static_cast<float>(std::max<std::size_t>(place->lines.size(), 1));
      const float width = place->size * 0.75f * static_cast<float>(text->text().size()) + place->size;
      const float left = place->centred ? place->anchor.x - width * 0.5f : place->anchor.x - place->size * 0.5f;
      expectReads("'" + text->text() + "'", {left, place->anchor.y - half, width, half * 2.0f}, kWhite, place->size);
    });
    if (!places.knockOutLines.empty())
      expectReads("who knocked the player out", places.knockOut, kWhite, places.knockOutSize);
    if (!places.tipLines.empty()) expectReads("the tip", places.tip, kWhite, places.tipSize);
    EXPECT_GT(read, 0);
  }
};

TEST_F(ReadableWindowTest, EveryTextReadsAgainstWhatIsBehindItAtTheBusiestMoments) {
  for (const WindowShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    auto host = OpenShaped(shape);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    // A tip is up a second after the start screen opens.
    host->StepFrames(60);
    ExpectEveryTextReads(*host, "the start screen");
    ASSERT_TRUE(host->session().RunUntil([] { return game::UIManager::Instance->gameState() == game::GameState::Play; }, 600));
    host->session().StepFrames(60 * 9);
    if (game::UIManager::Instance->gameState() == game::GameState::Play) ExpectEveryTextReads(*host, "level 12 in play");
    ASSERT_TRUE(host->session().RunUntil([] { return game::UIManager::Instance->winPanel->activeSelf() ||
                                                     game::UIManager::Instance->losePanel->activeSelf(); }, 60 * 60));
    host->session().StepFrames(30);
    ExpectEveryTextReads(*host, "the result board");
  }
}

}  // namespace
