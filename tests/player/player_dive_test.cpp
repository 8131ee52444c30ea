// Diving into the player's own paint: which colours in front start and end a dive, what the
// dive shows and hides, its speeds, and the brush holder that shrinks away meanwhile.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "platform/anim/animator.h"
#include "platform/anim/rig_builder.h"
#include "platform/fx/particle_system.h"
#include "platform/paint/color_reader.h"
#include "platform/render/renderer.h"
#include "support/floor_fixture.h"
#include "support/player_fixture.h"

namespace {

using platform::Color32;
using testing_support::PlayerTest;

// Colours relative to the level's own front colour.
enum class Sample { Own, OwnTransparent, OtherGreen, OtherBlue, OtherRed, Floor };

Color32 Make(Sample s, Color32 own) {
  switch (s) {
    case Sample::Own: return own;
    case Sample::OwnTransparent: return {own.r, own.g, own.b, 0};
    case Sample::OtherGreen: return {own.r, static_cast<std::uint8_t>(own.g + 1), own.b, own.a};
    case Sample::OtherBlue: return {own.r, own.g, static_cast<std::uint8_t>(own.b - 1), own.a};
    case Sample::OtherRed: return {static_cast<std::uint8_t>(own.r + 1), own.g, own.b, own.a};
    case Sample::Floor: return {236, 232, 222, 255};
  }
  return own;
}

struct DiveCase {
  std::string name;
  bool divingBefore;
  bool pushed;
  bool dead;
  Sample sample;
  bool divingAfter;
};

class DiveTest : public PlayerTest, public ::testing::WithParamInterface<DiveCase> {
 protected:
  // Keeps the body moving fast enough that a push in progress does not end this frame.
  void KeepPushed() {
    player().isPushed = true;
    player().rb->SetVelocity(platform::Vec3(0.0f, 0.0f, -6.0f));
  }
};

// On the start screen the floor is not painted yet, so nothing but the test sets the sample.
TEST_P(DiveTest, TheColourInFrontStartsOrEndsADive) {
  const DiveCase& c = GetParam();
  StartHeld();
  Frames(1);
  ASSERT_FALSE(player().isDiving);
  if (c.divingBefore) {
    player().frontColor = OwnColor();
    Frames(1);
    ASSERT_TRUE(player().isDiving);
  }
  player().isDead = c.dead;
  if (c.pushed) KeepPushed();
  player().frontColor = Make(c.sample, OwnColor());
  Frames(1);
  EXPECT_EQ(player().isDiving, c.divingAfter);
  if (c.divingAfter) {
    EXPECT_EQ(player().speed, player().divingSpeed);
  } else if (c.divingBefore) {
    EXPECT_EQ(player().speed, player().runningSpeed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, DiveTest,
    ::testing::Values(
        DiveCase{"OwnColourDives", false, false, false, Sample::Own, true},
        DiveCase{"AlphaPlaysNoPartInDiving", false, false, false, Sample::OwnTransparent, true},
        DiveCase{"AnotherGreenStartsNoDive", false, false, false, Sample::OtherGreen, false},
        DiveCase{"AnotherBlueStartsNoDive", false, false, false, Sample::OtherBlue, false},
        DiveCase{"AnotherRedStartsNoDive", false, false, false, Sample::OtherRed, false},
        DiveCase{"APushedPlayerDoesNotDive", false, true, false, Sample::Own, false},
        DiveCase{"AKnockedOutPlayerDoesNotDive", false, false, true, Sample::Own, false},
        DiveCase{"AnotherGreenDoesNotEndADive", true, false, false, Sample::OtherGreen, true},
        DiveCase{"AnotherBlueDoesNotEndADive", true, false, false, Sample::OtherBlue, true},
        DiveCase{"AlphaPlaysNoPartInSurfacing", true, false, false, Sample::OwnTransparent, true},
        DiveCase{"AnotherRedEndsADive", true, false, false, Sample::OtherRed, false},
        DiveCase{"BareFloorEndsADive", true, false, false, Sample::Floor, false},
        DiveCase{"APushedDiverStaysDownOverItsColour", true, true, false, Sample::Own, true},
        DiveCase{"APushedDiverSurfacesWhenTheRedChanges", true, true, false, Sample::OtherRed, false}),
    [](const ::testing::TestParamInfo<DiveCase>& info) { return info.param.name; });

TEST_F(PlayerTest, ADiveHidesTheCharacterAndItsPaintAndSurfacingBringsThemBack) {
  StartHeld();
  Play();
  Frames(1);
  game::Player& p = player();
  ASSERT_TRUE(p.leftSplash->IsPlaying());
  p.frontColor = OwnColor();
  Frames(1);
  EXPECT_TRUE(p.isDiving);
  EXPECT_FALSE(p.renderer->enabled());
  EXPECT_TRUE(p.hideMesh->object().activeSelf());
  EXPECT_TRUE(p.hideSplash->object().activeSelf());
  EXPECT_TRUE(p.hideSplash->IsPlaying());
  EXPECT_FALSE(p.leftSplash->IsPlaying());
  EXPECT_FALSE(p.rightSplash->IsPlaying());
  EXPECT_FALSE(p.frontPaint->object().activeSelf());
  EXPECT_FALSE(p.rigBuilder->enabled());
  EXPECT_TRUE(p.animator->GetBool("Dive"));
  EXPECT_EQ(Events("dive").size(), 1u);
  Frames(3);
  EXPECT_EQ(Events("dive").size(), 1u) << "one report per dive, however long";

  p.frontColor = Make(Sample::Floor, OwnColor());
  Frames(1);
  EXPECT_FALSE(p.isDiving);
  EXPECT_TRUE(p.renderer->enabled());
  EXPECT_FALSE(p.hideMesh->object().activeSelf());
  EXPECT_FALSE(p.hideSplash->object().activeSelf());
  EXPECT_TRUE(p.leftSplash->IsPlaying());
  EXPECT_TRUE(p.rightSplash->IsPlaying());
  EXPECT_TRUE(p.frontPaint->object().activeSelf());
  EXPECT_TRUE(p.rigBuilder->enabled());
  EXPECT_FALSE(p.animator->GetBool("Dive"));
  EXPECT_TRUE(BrushHolder().activeSelf());
  EXPECT_EQ(BrushHolder().transform().localScale, platform::Vec3(game::Player::kBrushHolderScale));
  EXPECT_EQ(Events("surface").size(), 1u);
}

TEST_F(PlayerTest, TheSceneAuthorsBothSpeedsAndTheyStartAtRunning) {
  StartHeld();
  EXPECT_EQ(player().runningSpeed, 9.0f);
  EXPECT_EQ(player().divingSpeed, 12.0f);
  EXPECT_EQ(player().speed, player().runningSpeed);
}

// Authored speeds other than the content's: a dive holds the diving speed every frame, and
// surfacing gives back the running speed the scene authored.
TEST_F(PlayerTest, DivingHoldsTheDivingSpeedEveryFrameAndSurfacingRestoresTheRunningSpeed) {
  StartHeld();
  player().runningSpeed = 7.0f;
  player().divingSpeed = 10.5f;
  player().speed = 7.0f;
  Frames(1);
  player().frontColor = OwnColor();
  Frames(1);
  EXPECT_EQ(player().speed, 10.5f);
  player().speed = 3.0f;
  Frames(1);
  EXPECT_EQ(player().speed, 10.5f);
  player().frontColor = Make(Sample::OtherRed, OwnColor());
  Frames(1);
  EXPECT_EQ(player().speed, 7.0f);
}

TEST_F(PlayerTest, OverItsOwnPaintOnTheFloorThePlayerDivesAndOnBareFloorItSurfaces) {
  StartHeld();
  Play();
  player().speed = 0.0f;  // stands still, so only the test's paint is under the reader
  Frames(2);
  const platform::Vec3 nose = player().colorReader->object().transform().Position();
  PaintUnder(nose, game::GameManager::selectedLevel->mainColor);
  Frames(2);  // the reader notices after the frame's painting; the dive test runs next frame
  EXPECT_TRUE(player().isDiving);
  EXPECT_EQ(player().frontColor, OwnColor());
  PaintUnder(nose, match().paintableTexture->floorColor);
  Frames(2);
  EXPECT_FALSE(player().isDiving);
  EXPECT_EQ(player().frontColor.a, 255) << "the sample is taken as opaque";
}

TEST_F(PlayerTest, ALevelWhoseFrontColourIsBlackDivesFromTheFirstFrame) {
  // Before the first sample the front colour is all zero, which matches black in red, green and
  // blue. The content insists that the player's paint reads back as its front colour, so the
  // player paints black here.
  const testing_support::TempDir content;
  const std::string dir = testing_support::EditedContent(content, [](nlohmann::json& levels) {
    for (nlohmann::json& level : levels["levels"]) {
      level["mainMapColor"] = {0, 0, 0, 255};
      level["playerfrontColor"] = {0, 0, 0, 255};
    }
  });
  nlohmann::json scene;
  std::ifstream(dir + "/scene.json") >> scene;
  scene["player"]["paintColor"] = {0, 0, 0, 255};
  std::ofstream(dir + "/scene.json") << scene.dump(2);
  StartHeldIn(dir);
  EXPECT_EQ(player().frontColor, (Color32{0, 0, 0, 0}));
  Frames(1);
  EXPECT_TRUE(player().isDiving);
  const auto dives = Events("dive");
  ASSERT_EQ(dives.size(), 1u);
  EXPECT_EQ(dives[0]["frame"], 0);
}

struct ShrinkCase {
  int fps;
  int hiddenInFrame;  // the frame of the dive in which the brush holder is deactivated
};

class BrushHolderTest : public PlayerTest, public ::testing::WithParamInterface<ShrinkCase> {};

// Each frame of a dive scales the holder by 1 − min(25 × frame time, 1); at 0.1 or less it goes.
TEST_P(BrushHolderTest, ShrinksEachDiveFrameAndIsHiddenOnceTinyThenComesBackWhole) {
  const ShrinkCase c = GetParam();
  StartHeld(c.fps);
  Frames(1);
  player().frontColor = OwnColor();
  const float dt = 1.0f / static_cast<float>(c.fps);
  const float keep = 1.0f - std::min(25.0f * dt, 1.0f);
  float expected = game::Player::kBrushHolderScale;
  for (int frame = 1; frame <= c.hiddenInFrame; ++frame) {
    Frames(1);
    expected *= keep;
    EXPECT_NEAR(BrushHolder().transform().localScale.x, expected, 1e-5f) << "dive frame " << frame;
    EXPECT_EQ(BrushHolder().activeSelf(), frame < c.hiddenInFrame) << "dive frame " << frame;
  }
  player().frontColor = Make(Sample::Floor, OwnColor());
  Frames(1);
  EXPECT_TRUE(BrushHolder().activeSelf());
  EXPECT_EQ(BrushHolder().transform().localScale, platform::Vec3(game::Player::kBrushHolderScale));
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BrushHolderTest,
                         ::testing::Values(ShrinkCase{60, 6},   // 2.157 × (35/60)^6 = 0.085
                                           ShrinkCase{30, 2},   // 2.157 × (1/6)^2 = 0.060
                                           ShrinkCase{25, 1},   // 0.04 s: gone at once, scale 0
                                           ShrinkCase{20, 1}));  // longer frames: the same

}  // namespace

namespace {

// Where a hanging limb points, in the character's own space.
platform::Vec3 Hang(const platform::Object& limb) {
  return limb.transform().localRotation * platform::Vec3(0.0f, -1.0f, 0.0f);
}

TEST_F(PlayerTest, RunningSwingsThePlayersLegsAndDivingStretchesThemOutFlat) {
  StartHeld();
  Frames(1);
  PlacePlayer(0.0f, -12.0f, 0.0f);
  player().speed = 0.0f;  // on the spot, so only the test's colour is ahead
  Play();
  platform::Object& leftLeg = *player().object().FindChild("leftLeg");
  platform::Object& rightLeg = *player().object().FindChild("rightLeg");
  float widest = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    Frames(1);
    widest = std::max(widest, std::abs(Hang(leftLeg).z));
    EXPECT_NEAR(Hang(leftLeg).z, -Hang(rightLeg).z, 1e-4f) << "the legs swing in opposite phase";
  }
  EXPECT_GT(widest, 0.3f) << "a stride, not a shuffle";

  for (int frame = 0; frame < 30; ++frame) {
    player().frontColor = OwnColor();
    Frames(1);
  }
  ASSERT_TRUE(player().isDiving);
  for (const char* leg : {"leftLeg", "rightLeg"})
    EXPECT_NEAR(Hang(*player().object().FindChild(leg)).z, -1.0f, 1e-3f) << leg << " out behind";
  EXPECT_NEAR(Hang(*player().object().FindChild("leftArm")).z, 1.0f, 1e-3f) << "the free arm out in front";
}

}  // namespace
