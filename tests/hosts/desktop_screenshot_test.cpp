// What the window shows: the painted floor, the characters where the camera sees them, the
// start screen's title.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "hosts/desktop_window_fixture.h"
#include "player/player.h"

namespace {

using namespace desktop_testing;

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

}  // namespace
