// What the window shows and what a tap on it does: real matches drawn by the desktop host in an
// offscreen window (Mesa's software GL ES, no display needed), read back from the PNG it writes.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop/desktop_host.h"
#include "hosts/desktop/ui_canvas.h"
#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/render_world.h"
#include "platform/ui/image.h"
#include "player/player.h"
#include "screens/ui_manager.h"
#include "support/match_fixture.h"

namespace {

using platform::Color32;
using platform::Vec2;
using platform::Vec3;
using testing_support::TempDir;

// Content colours of level 1: the player's paint and the clean floor.
constexpr Color32 kPlayerPaint{33, 118, 255, 255};
constexpr Color32 kFloor{236, 232, 222, 255};

/// A PNG read back: RGBA, the top row first.
struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  bool Near(int x, int y, Color32 c, int tolerance) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
  }
  /// Pixels of colour `c` in the box of half-size `r` around screen pixel `at` (y up).
  int CountNear(Vec2 at, int r, Color32 c, int tolerance) const {
    return CountIf(at, r, [&](int x, int y) { return Near(x, y, c, tolerance); });
  }
  /// Pixels of the box of half-size `r` around screen pixel `at` (y up) that `test` accepts.
  template <typename Test>
  int CountIf(Vec2 at, int r, Test test) const {
    const int cx = static_cast<int>(at.x), cy = height - 1 - static_cast<int>(at.y);
    int n = 0;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, height - 1); ++y)
      for (int x = std::max(cx - r, 0); x <= std::min(cx + r, width - 1); ++x) n += test(x, y);
    return n;
  }
  /// The player's blue in any light: its shaded sides, its paint under a shadow.
  bool Bluish(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return p[2] > 140 && p[2] > p[0] + 90 && p[2] > p[1] + 50;
  }
};

Png ReadPng(const std::string& path) {
  Png png;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
  if (!data) return png;
  png.rgba.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 4);
  stbi_image_free(data);
  return png;
}

class DesktopWindowTest : public ::testing::Test {
 protected:
  // The offscreen driver needs no X server; it is named before SDL starts.
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  /// A host on the game's content with its window open, or nullptr when this machine cannot
  /// give an offscreen GL ES context (`problem_` says why).
  std::unique_ptr<hosts::DesktopHost> Open(hosts::InputScript input) {
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_);
    o.session.input = std::move(input);
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    return host;
  }

  /// Where a world point shows in the window [pixels, y up].
  static Vec2 OnScreen(hosts::DesktopHost& host, Vec3 world, const Png& png) {
    const platform::Camera* camera = host.engine().render().mainCamera();
    const Vec3 s = camera->WorldToScreen(world, png.width, png.height);
    return {s.x, s.y};
  }

  Png Screenshot(hosts::DesktopHost& host) {
    const std::string path = (data_.path() / "shot.png").string();
    host.WriteScreenshot(path);
    return ReadPng(path);
  }

  TempDir data_;
  std::string problem_;
};

/// A tap that starts the match at frame 5, then a finger held and dragged down the screen: the
/// player turns toward the camera and the south wall, away from every rival, painting.
hosts::InputScript TapThenRunSouth() {
  hosts::InputScript s;
  s.steps = {{5, true, {540, 900}}, {6, false, {540, 900}}, {20, true, {540, 900}}, {24, true, {540, 700}}};
  return s;
}

TEST_F(DesktopWindowTest, ThePaintedFloorShowsTheTrailBehindTheRunningPlayer) {
  auto host = Open(TapThenRunSouth());
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  std::vector<Vec3> path;
  for (int frame = 0; frame < 80; ++frame) {
    host->StepFrames(1);
    path.push_back(game::Player::Instance->object().transform().Position());
  }
  const Png png = Screenshot(*host);
  ASSERT_EQ(png.width, 540);
  ASSERT_EQ(png.height, 960);

  // The player turns in an arc toward the camera. Where it stood longest ago, still in view,
  // the body is long gone and only its paint is left.
  const Vec3 now = path.back();
  std::optional<Vec3> trail;
  for (const Vec3& p : path) {
    const Vec2 at = OnScreen(*host, p, png);
    const bool inView = at.x > 10 && at.y > 10 && at.x < png.width - 10 && at.y < png.height - 10;
    if (inView && (!trail || glm::distance(p, now) > glm::distance(*trail, now))) trail = p;
  }
  ASSERT_TRUE(trail.has_value());
  ASSERT_GT(glm::distance(*trail, now), 4.0f) << "the player should have run a few units";
  EXPECT_GE(png.CountNear(OnScreen(*host, *trail, png), 3, kPlayerPaint, 10), 40)
      << "the trail at (" << trail->x << ", " << trail->z << ") is not in the player's colour";
  // The body and the paint at its feet fill a good part of the box around where it stands.
  const int blue = png.CountIf(OnScreen(*host, now, png), 20, [&](int x, int y) { return png.Bluish(x, y); });
  EXPECT_GE(blue, 400) << "the player is not drawn where the camera sees it";

  // Across the middle of the screen most of the floor is still clean.
  int clean = 0, total = 0;
  for (int y = png.height * 3 / 10; y < png.height * 7 / 10; ++y)
    for (int x = 0; x < png.width; ++x, ++total) clean += png.Near(x, y, kFloor, 6);
  EXPECT_GT(clean, total / 4);
}

TEST_F(DesktopWindowTest, TheStartTitleShowsUntilTheTap) {
  auto host = Open(TapThenRunSouth());
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  // The title stands 0.4 of the way from the centre to the top of the screen.
  const Vec2 title(270.0f, 480.0f + 480.0f * 0.4f);
  constexpr Color32 kInk{255, 255, 255, 255};
  host->StepFrames(3);
  const int before = Screenshot(*host).CountNear(title, 30, kInk, 2);
  host->StepFrames(30);
  const int after = Screenshot(*host).CountNear(title, 30, kInk, 2);
  EXPECT_GT(before, 300);
  EXPECT_LT(after, before / 10);
}

TEST_F(DesktopWindowTest, ATapOnTheLoseScreensControlPlaysAgainAndOnlyThere) {
  struct Case {
    const char* what;
    Vec2 down, up;  // from the control's centre [pixels of the script's screen]
    bool playsAgain;
  };
  const Case cases[] = {
      {"a tap on the control", {0, 0}, {10, -5}, true},
      {"a tap beside it", {330, 0}, {330, 0}, false},
      {"a finger that slides onto it", {0, 150}, {0, 0}, false},
      {"a finger that slides off it", {0, 0}, {0, 150}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto host = Open(TapThenRunSouth());
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host->StepFrames(30);
    game::GameManager::Instance->Lose();
    host->StepFrames(2);
    ASSERT_TRUE(game::UIManager::Instance->losePanel->activeSelf());

    const auto* image = host->engine().Find("restartButton")->GetComponent<platform::Image>();
    hosts::UiCanvas script(1080, 1920);
    const hosts::PixelRect r = script.RectOf(*image);
    const Vec2 centre(r.left + r.width * 0.5f, r.bottom + r.height * 0.5f);
    const long frame = host->engine().time().frame;
    hosts::InputScript tap;
    tap.steps = {{frame + 1, true, centre + c.down}, {frame + 3, true, centre + c.up},
                 {frame + 4, false, centre + c.up}};
    host->session().SetInput(tap);
    host->StepFrames(8);
    EXPECT_EQ(host->engine().sceneLoads() == 2, c.playsAgain);
  }
}

}  // namespace
