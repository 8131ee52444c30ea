// How the page's frames are judged: the render scale that follows a GPU's pace (down while
// frames miss their time, back up once they have room) and the slow-motion share the page is
// told when frames are longer than the game lets one last.
#include <gtest/gtest.h>

#include <optional>

#include "hosts/web/render_scale.h"
#include "hosts/web/slow_motion.h"

namespace {

using hosts::RenderScale;
using hosts::SlowMotion;

constexpr double kRefresh = 1.0 / 60.0;

// Feeds `seconds` of frames of `frame` seconds each; how many times the ratio changed.
int Feed(RenderScale& scale, double frame, double seconds, double device, bool onStartScreen = false) {
  int changes = 0;
  for (double t = 0.0; t < seconds; t += frame) changes += scale.Follow(frame, device, onStartScreen) ? 1 : 0;
  return changes;
}

TEST(RenderScale, StartsAtTheScreensRatioUpToTwo) {
  const RenderScale scale;
  EXPECT_DOUBLE_EQ(scale.PixelRatio(3.0), 2.0);
  EXPECT_DOUBLE_EQ(scale.PixelRatio(1.5), 1.5);
  EXPECT_DOUBLE_EQ(scale.PixelRatio(1.0), 1.0);
}

TEST(RenderScale, FramesOnTimeKeepTheLargestRatio) {
  RenderScale scale;
  EXPECT_EQ(Feed(scale, kRefresh, 20.0, 3.0), 0);
  EXPECT_DOUBLE_EQ(scale.PixelRatio(3.0), 2.0);
}

TEST(RenderScale, SlowFramesStepDownToOnePixelPerCssPixelAndNoFurther) {
  RenderScale scale;
  double last = scale.PixelRatio(3.0);
  // 8 frames a second: each judged window (half a second) steps down once, until the least ratio.
  for (int window = 0; window < 20; ++window) {
    Feed(scale, 0.125, 0.5, 3.0);
    EXPECT_LE(scale.PixelRatio(3.0), last);
    last = scale.PixelRatio(3.0);
  }
  EXPECT_DOUBLE_EQ(last, 1.0);
  EXPECT_EQ(scale.step(), 5) << "2 × 0.85^4 is the last ratio above 1";
  // A screen of one device pixel per CSS pixel has nothing to lower.
  RenderScale flat;
  EXPECT_EQ(Feed(flat, 0.125, 10.0, 1.0), 0);
}

TEST(RenderScale, FramesWithRoomStepBackUpAndAStepThatDoesNotHoldWaitsLonger) {
  // Frame times a binary fraction long, so the windows (20 frames, or 0.5 s) end exactly.
  constexpr double kOnTime = 1.0 / 64.0, kMissed = 1.0 / 8.0, kWindow = 20 * kOnTime;
  RenderScale scale;
  EXPECT_EQ(Feed(scale, kMissed, 1.0, 2.0), 2);
  EXPECT_EQ(scale.step(), 2);
  // Three seconds of windows on time raise it one step, not sooner.
  EXPECT_EQ(Feed(scale, kOnTime, 9 * kWindow, 2.0), 0);
  EXPECT_EQ(Feed(scale, kOnTime, kWindow, 2.0), 1);
  EXPECT_EQ(scale.step(), 1);
  // Missing right after: down again, and the next try waits twice as long.
  EXPECT_EQ(Feed(scale, kMissed, 0.5, 2.0), 1);
  EXPECT_EQ(scale.step(), 2);
  EXPECT_EQ(Feed(scale, kOnTime, 19 * kWindow, 2.0), 0);
  EXPECT_EQ(Feed(scale, kOnTime, kWindow, 2.0), 1);
  EXPECT_EQ(scale.step(), 1);
}

TEST(RenderScale, TheStartScreenHoldsTheRatioForItsFirstSecondsAndPlayIsJudgedAtOnce) {
  constexpr double kMissed = 1.0 / 8.0;
  constexpr bool kStartScreen = true, kPlay = false;
  RenderScale waiting;
  EXPECT_EQ(Feed(waiting, kMissed, RenderScale::kStartHold - 0.5, 3.0, kStartScreen), 0);
  EXPECT_EQ(waiting.step(), 0);
  EXPECT_GE(Feed(waiting, kMissed, 1.0, 3.0, kStartScreen), 1) << "past the hold the start screen adapts too";
  // Slow from the first frame of a match, or once play begins within the hold: judged at once.
  RenderScale playing;
  EXPECT_EQ(Feed(playing, kMissed, 0.5, 3.0, kPlay), 1);
  RenderScale started;
  EXPECT_EQ(Feed(started, kMissed, 2.0, 3.0, kStartScreen), 0);
  EXPECT_EQ(Feed(started, kMissed, 0.5, 3.0, kPlay), 1);
  EXPECT_DOUBLE_EQ(started.PixelRatio(3.0), 2.0 * RenderScale::kStep);
}

TEST(RenderScale, AWokenTabIsNoSlowFrameAndAPinnedRatioHolds) {
  RenderScale scale;
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(scale.Follow(2.0, 2.0));
  EXPECT_EQ(scale.step(), 0);
  scale.Pin(1.45);
  EXPECT_EQ(Feed(scale, 0.2, 10.0, 2.0), 0);
  EXPECT_DOUBLE_EQ(scale.PixelRatio(2.0), 1.45);
  scale.Pin(0.0);
  EXPECT_DOUBLE_EQ(scale.PixelRatio(2.0), 2.0);
}

// Frames of `real` seconds the match advances `game` seconds each, for `seconds`; the last
// share told in that time.
std::optional<double> Watch(SlowMotion& watch, double real, double game, double seconds) {
  std::optional<double> told;
  for (double t = 0.0; t < seconds; t += real)
    if (const std::optional<double> share = watch.Follow(real, game)) told = share;
  return told;
}

TEST(SlowMotion, FramesLongerThanTheLongestSayTheShareAndPaceClearsIt) {
  SlowMotion watch;
  EXPECT_EQ(Watch(watch, kRefresh, kRefresh, 5.0), std::nullopt) << "a match that keeps pace says nothing";
  // 5 frames a second, each taken as the longest frame (0.1 s): half speed.
  EXPECT_EQ(Watch(watch, 0.2, 0.1, 3.0), std::optional<double>(0.5));
  EXPECT_EQ(Watch(watch, 0.2, 0.1, 3.0), std::nullopt) << "told once";
  EXPECT_EQ(Watch(watch, 0.125, 0.1, 3.0), std::optional<double>(0.8));
  EXPECT_EQ(Watch(watch, kRefresh, kRefresh, 3.0), std::optional<double>(1.0));
}

TEST(SlowMotion, AWokenTabIsNoSlowDevice) {
  SlowMotion watch;
  EXPECT_EQ(Watch(watch, 5.0, 0.1, 20.0), std::nullopt);
}

}  // namespace
