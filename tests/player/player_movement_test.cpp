// The player during play: turning toward the drag, the spinning brush, running forward at its
// speed in every physics step, and the position it reports once a second.
#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/trace.h"
#include "platform/render/renderer.h"
#include "support/player_fixture.h"

namespace {

using game::GameState;
using platform::Quat;
using platform::Vec3;
using testing_support::PlayerTest;

// Degrees between two rotations (from the turn's sine, which stays precise for tiny turns).
float AngleBetween(Quat a, Quat b) {
  const Quat turn = glm::inverse(a) * b;
  return glm::degrees(2.0f * std::atan2(glm::length(Vec3(turn.x, turn.y, turn.z)), std::abs(turn.w)));
}

// Pressed mid-screen in the first frame (which starts play), then dragged 100 pixels right:
// a heading of +x, a quarter turn from the spawn's +z.
hosts::InputScript DragRight() {
  hosts::InputScript s;
  s.steps = {{0, true, {540, 960}}, {1, true, {640, 960}}};
  return s;
}

struct TurnCase {
  float rotationSpeed;
  int fps;
  float degreesInFirstFrame;
};

class PlayerTurnTest : public PlayerTest, public ::testing::WithParamInterface<TurnCase> {};

// A normalised linear blend toward the heading by rotationSpeed × frame time (at most all of it):
// on a quarter turn with the share t the character turns 2·atan(t·sin 45° / (1 − t + t·cos 45°)).
TEST_P(PlayerTurnTest, TurnsTowardTheDragByTheRateTimesTheFrameTimeAtMostAllTheWay) {
  const TurnCase c = GetParam();
  StartHeld(c.fps, DragRight());
  player().rotationSpeed = c.rotationSpeed;
  Frames(1);  // the press: play starts, the heading is still zero
  ASSERT_EQ(screens().gameState(), GameState::Play);
  const Quat before = player().object().transform().Rotation();
  EXPECT_LT(AngleBetween(before, platform::IdentityRotation()), 1e-3f);
  Frames(1);
  EXPECT_NEAR(AngleBetween(before, player().object().transform().Rotation()), c.degreesInFirstFrame, 0.01f);
  if (c.degreesInFirstFrame == 90.0f) {
    const Vec3 f = player().object().transform().Forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
  }
}

float QuarterTurnNlerp(float t) {
  const float s = std::sin(std::numbers::pi_v<float> / 4.0f), c = std::cos(std::numbers::pi_v<float> / 4.0f);
  return glm::degrees(2.0f * std::atan2(t * s, 1.0f - t + t * c));
}

INSTANTIATE_TEST_SUITE_P(Rates, PlayerTurnTest,
                         ::testing::Values(TurnCase{2.0f, 60, QuarterTurnNlerp(2.0f / 60.0f)},  // 2.73°, not 3°
                                           TurnCase{2.0f, 30, QuarterTurnNlerp(2.0f / 30.0f)},
                                           TurnCase{60.0f, 60, 90.0f},    // exactly 1
                                           TurnCase{45.0f, 30, 90.0f},    // 1.5, clamped
                                           TurnCase{500.0f, 20, 90.0f}));  // 25, clamped

TEST_F(PlayerTest, AHeldDragTurnsTheCharacterOntoItsHeadingWithinAFewSeconds) {
  StartHeld(60, DragRight());
  Seconds(3.0);
  const Vec3 f = player().object().transform().Forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-3f);
  EXPECT_NEAR(f.z, 0.0f, 0.05f);
}

TEST_F(PlayerTest, WithNoFingerDownTheBrushSpinsAboutItsOwnXAxisAndTheHeadingStays) {
  StartHeld();
  PlacePlayer(0.0f, -4.0f, 30.0f);
  Frames(1);
  platform::Transform& brush = player().brushRenderer->object().transform();
  const Quat brushBefore = brush.localRotation;
  const Quat headingBefore = player().object().transform().Rotation();
  Frames(1);
  EXPECT_LT(AngleBetween(brush.localRotation, brushBefore), 1e-3f) << "no spin before play";

  Play();
  Frames(1);
  // 1200 degrees per second: 20 degrees in a 60th of a second.
  const Quat turn = glm::inverse(brushBefore) * brush.localRotation;
  EXPECT_NEAR(AngleBetween(brushBefore, brush.localRotation), 20.0f, 1e-2f);
  const Vec3 axis = glm::normalize(Vec3(turn.x, turn.y, turn.z));
  EXPECT_NEAR(std::abs(axis.x), 1.0f, 1e-4f);
  EXPECT_LT(AngleBetween(headingBefore, player().object().transform().Rotation()), 1e-3f);
}

struct RunCase {
  float speed;
  float yaw;  // degrees about world up; 0 faces +z
};

class PlayerRunTest : public PlayerTest, public ::testing::WithParamInterface<RunCase> {};

// At the 0.02 s physics step, speed × step × 50 is the speed itself; the body is pressed down at 2.
TEST_P(PlayerRunTest, EachPhysicsStepSetsTheVelocityToSpeedAlongTheFacingAndTwoDownward) {
  const RunCase c = GetParam();
  StartHeld();
  Frames(1);
  PlacePlayer(0.0f, -4.0f, c.yaw);
  player().speed = c.speed;
  Play();
  testing_support::VelocityProbe& probe = AddVelocityProbe();
  Frames(12);
  ASSERT_GE(probe.seen.size(), 8u);
  const float yaw = glm::radians(c.yaw);
  for (const Vec3 v : probe.seen) {
    EXPECT_NEAR(v.x, std::sin(yaw) * c.speed, 1e-4f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_NEAR(v.z, std::cos(yaw) * c.speed, 1e-4f);
    EXPECT_NEAR(std::hypot(v.x, v.z), c.speed, 1e-4f);
  }
  // The camera point stands where the player stood when it was last driven.
  const Vec3 cam = player().camPoint->transform().Position();
  const Vec3 at = player().object().transform().Position();
  EXPECT_LT(glm::length(Vec3(cam.x - at.x, 0.0f, cam.z - at.z)), c.speed * 0.02f + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlayerRunTest,
                         ::testing::Values(RunCase{9.0f, 0.0f}, RunCase{9.0f, 30.0f},
                                           RunCase{12.0f, -135.0f}, RunCase{5.5f, 90.0f}));

struct CoverCase {
  const char* name;
  bool diving;  // then it runs at the authored diving speed, else at the running speed
};

class PlayerCoverTest : public PlayerTest, public ::testing::WithParamInterface<CoverCase> {};

// Nothing of the body's damping or the floor's friction is taken off the run: each physics step
// carries the character speed × 0.02 units, and the body still moves at its speed afterwards.
TEST_P(PlayerCoverTest, AnOpenRunCoversExactlyTheSpeedInUnitsPerSecond) {
  const CoverCase& c = GetParam();
  StartHeld();
  Frames(1);
  PlacePlayer(0.0f, -12.0f, 0.0f);  // up the open middle, clear of every drum for 2 s
  Play();
  testing_support::VelocityProbe& probe = AddVelocityProbe();
  for (int frame = 0; frame < 60; ++frame) {
    if (c.diving) player().frontColor = OwnColor();
    Frames(1);
  }
  ASSERT_EQ(player().isDiving, c.diving);
  const float speed = c.diving ? player().divingSpeed : player().runningSpeed;
  ASSERT_EQ(player().speed, speed);
  ASSERT_GE(probe.positions.size(), 40u);
  // The first steps may still be settling the body onto the floor, or diving in.
  for (std::size_t i = 5; i < probe.positions.size(); ++i) {
    const Vec3 step = probe.positions[i] - probe.positions[i - 1];
    EXPECT_NEAR(std::hypot(step.x, step.z), speed * 0.02f, 1e-4f) << "step " << i;
  }
  const Vec3 v = player().rb->velocity();
  EXPECT_NEAR(std::hypot(v.x, v.z), speed, 1e-3f) << "after the physics step";
  const auto reports = Events("player");
  ASSERT_FALSE(reports.empty());
  EXPECT_NEAR(reports.back()["speed"].get<double>(), speed, 1e-3) << "the reported speed";
}

INSTANTIATE_TEST_SUITE_P(Runs, PlayerCoverTest,
                         ::testing::Values(CoverCase{"Running", false}, CoverCase{"Diving", true}),
                         [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, TheCharacterIsNotDrivenBeforePlayNorWhilePushed) {
  StartHeld();
  Frames(1);
  PlacePlayer(0.0f, -4.0f, 0.0f);
  testing_support::VelocityProbe& probe = AddVelocityProbe();
  Frames(10);
  ASSERT_FALSE(probe.seen.empty());
  for (const Vec3 v : probe.seen) EXPECT_LT(std::hypot(v.x, v.z), 0.01f) << "on the start screen";

  Play();
  player().isPushed = true;
  player().rb->SetVelocity(Vec3(0.0f, 0.0f, -6.0f));
  probe.seen.clear();
  Frames(2);
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_LT(probe.seen.front().z, -4.0f) << "a pushed player keeps the push's velocity";
}

TEST_F(PlayerTest, DuringPlayThePlayerReportsWhereItIsAndHowFastOnEveryWholeSecond) {
  StartHeld();
  Seconds(2.5);
  EXPECT_TRUE(Events("player").empty()) << "nothing before play";
  // A slow run up the open middle of the floor, clear of the north drum.
  PlacePlayer(0.0f, -12.0f, 0.0f);
  player().speed = 4.0f;
  Play();
  Seconds(3.0);
  const auto reports = Events("player");
  ASSERT_EQ(reports.size(), 3u);  // at 3, 4 and 5 s of game time
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const double t = reports[i]["time"];
    EXPECT_NEAR(t, 3.0 + static_cast<double>(i), 1.0 / 60.0 + 1e-6);
    ASSERT_EQ(reports[i]["pos"].size(), 3u);
    const double s = reports[i]["speed"];
    EXPECT_GT(s, 3.0) << "running";
    EXPECT_LE(s, 4.0 + 1e-3);
  }
  const auto& last = reports.back()["pos"];
  const Vec3 at = player().object().transform().Position();
  EXPECT_NEAR(last[0].get<double>(), at.x, 1e-3);
  EXPECT_NEAR(last[2].get<double>(), at.z, 4.0 * 0.5 + 0.1) << "the reported place is the player's";
}

}  // namespace
