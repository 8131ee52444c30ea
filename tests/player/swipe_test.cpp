// The drag reader on its own: where the drag origin sits and what heading a finger gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "player/swipe.h"

namespace {

using platform::Vec2;
using platform::Vec3;

// One frame of the primary pointer; `read` says whether the game asks for the heading in it.
struct Touch {
  bool held;
  Vec2 at;
  // False feeds the pointer to the input without calling Direction, so the drag origin cannot
  // react to that frame.
  bool read = true;
};

struct DragCase {
  std::string name;
  Vec3 originBefore;
  std::vector<Touch> frames;
  // Screen x becomes world x and screen y becomes world z; y stays 0.
  Vec3 heading;  // what the last read gives
  Vec3 originAfter;
};

class SwipeDirectionTest : public ::testing::TestWithParam<DragCase> {};

// A phone screen 1920 pixels high: the origin is pulled once the finger is over 240 pixels away.
TEST_P(SwipeDirectionTest, HeadingAndDragOrigin) {
  const DragCase& c = GetParam();
  platform::Input input;
  input.SetScreen(1080, 1920);
  // The origin is static and outlives a test, so every case sets it first; otherwise results would
  // depend on the order in which cases run.
  game::Swipe::dragOrigin = c.originBefore;
  // A value no heading can take, so a case that never reads would fail instead of passing on a
  // zero.
  Vec3 heading(-9.0f);
  for (const Touch& t : c.frames) {
    // Successive held frames make one press: the first counts as its start, the later ones as
    // holding.
    input.SetPointer(t.held, t.at);
    if (t.read) heading = game::Swipe::Direction(input);
  }
  EXPECT_NEAR(heading.x, c.heading.x, 1e-4f);
  EXPECT_EQ(heading.y, 0.0f);
  EXPECT_NEAR(heading.z, c.heading.z, 1e-4f);
  EXPECT_NEAR(game::Swipe::dragOrigin.x, c.originAfter.x, 1e-3f);
  EXPECT_NEAR(game::Swipe::dragOrigin.y, c.originAfter.y, 1e-3f);
  EXPECT_EQ(game::Swipe::dragOrigin.z, 0.0f);
}

// A pull leaves the origin a quarter of the distance behind the finger. Dragging up from 500 to
// 900 is 400 pixels, so the origin moves to 900 - 100 = 800. At 740 the distance is exactly 240
// and nothing moves. After a drag right to 900 the origin is at 800, so a finger back at 780
// already steers left. When the first frame of a press goes unread the old origin stays: (100, 50)
// from (0, 0) is about 111.8 long, giving 0.894 and 0.447.
INSTANTIATE_TEST_SUITE_P(
    Drags, SwipeDirectionTest,
    ::testing::Values(
        DragCase{"NoFingerGivesNothingAndKeepsTheOrigin", {70, 80, 0},
                 {{false, {900, 900}}}, {0, 0, 0}, {70, 80, 0}},
        DragCase{"TheFirstFrameOfAPressGivesNothing", {70, 80, 0},
                 {{true, {500, 500}}}, {0, 0, 0}, {500, 500, 0}},
        DragCase{"AShortDragRightSteersRightFromWhereTheFingerWentDown", {0, 0, 0},
                 {{true, {500, 500}}, {true, {600, 500}}}, {1, 0, 0}, {500, 500, 0}},
        DragCase{"ALongDragUpSteersForwardAndPullsTheOriginToAQuarterBehind", {0, 0, 0},
                 {{true, {500, 500}}, {true, {500, 900}}}, {0, 0, 1}, {500, 800, 0}},
        DragCase{"AFingerExactlyAnEighthOfTheScreenAwayDoesNotPull", {0, 0, 0},
                 {{true, {500, 500}}, {true, {740, 500}}}, {1, 0, 0}, {500, 500, 0}},
        DragCase{"ADragUpAndLeftAtFortyFiveDegrees", {0, 0, 0},
                 {{true, {500, 500}}, {true, {400, 600}}}, {-0.70711f, 0, 0.70711f}, {500, 500, 0}},
        DragCase{"ADragDownSteersBackward", {0, 0, 0},
                 {{true, {500, 500}}, {true, {500, 380}}}, {0, 0, -1}, {500, 500, 0}},
        DragCase{"AFingerThatStopsKeepsSteeringItsLastWay", {0, 0, 0},
                 {{true, {500, 500}}, {true, {900, 500}}, {true, {900, 500}}, {true, {900, 500}}},
                 {1, 0, 0}, {800, 500, 0}},
        DragCase{"TurningBackAfterALongDragTakesEffectAtOnce", {0, 0, 0},
                 {{true, {500, 500}}, {true, {900, 500}}, {true, {780, 500}}}, {-1, 0, 0}, {800, 500, 0}},
        DragCase{"APressWhoseFirstFrameIsNotReadKeepsTheOldOrigin", {0, 0, 0},
                 {{true, {100, 50}, false}, {true, {100, 50}}}, {0.89443f, 0, 0.44721f}, {0, 0, 0}},
        DragCase{"AnOldFarOriginIsPulledOncePerRead", {0, 0, 0},
                 {{true, {1000, 0}, false}, {true, {1000, 0}}}, {1, 0, 0}, {750, 0, 0}},
        DragCase{"AFreshPressMovesTheOriginUnderTheFinger", {500, 500, 0},
                 {{true, {500, 700}}, {false, {500, 700}}, {true, {200, 200}}, {true, {200, 300}}},
                 {0, 0, 1}, {200, 200, 0}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

// Reading the heading has a side effect: it may move the origin, so calling it twice in one frame
// differs from calling it once.
TEST(SwipeTest, EachReadInAFramePullsTheOriginOnceMore) {
  platform::Input input;
  input.SetScreen(1080, 1920);
  game::Swipe::dragOrigin = Vec3(0.0f);
  // This press is not read, so the origin stays at 0 instead of jumping to the finger.
  input.SetPointer(true, {2000, 0});
  input.SetPointer(true, {2000, 0});  // held on from an earlier frame
  game::Swipe::Direction(input);  // 2000 away: pulled to 500 behind
  EXPECT_NEAR(game::Swipe::dragOrigin.x, 1500.0f, 1e-3f);
  // The origin closes in but stays behind the finger on the same line, so the heading remains +x
  // at length 1.
  const Vec3 second = game::Swipe::Direction(input);  // 500 away: pulled to 125 behind
  EXPECT_NEAR(game::Swipe::dragOrigin.x, 1875.0f, 1e-3f);
  EXPECT_NEAR(second.x, 1.0f, 1e-6f);
  // 125 is below the 240 pixel limit, so further reads no longer change anything.
  game::Swipe::Direction(input);  // 125 away: left where it is
  EXPECT_NEAR(game::Swipe::dragOrigin.x, 1875.0f, 1e-3f);
}

}  // namespace
