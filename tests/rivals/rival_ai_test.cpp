// A rival's brain on the real arena: what it does with the player in or out of its two spheres,
// the timing of its attack cycle, how it picks walk points, and how it stands down when the match
// is over.
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/fx/particle_system.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "support/rival_fixture.h"

namespace {

using game::AttackPhase;
using game::GameState;
using platform::Vec3;
using testing_support::RivalTest;

// An open stretch of floor in the south of the arena, away from crates, pillars and drums.
const Vec3 kRivalSpot{0.0f, 0.0f, -10.0f};

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
// Destinations lie on the mesh, the rival stands above it: compare places across the floor.
float Across(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0.0f, a.z - b.z)); }

class RivalAiTest : public RivalTest {
 protected:
  // The first rival stands at kRivalSpot facing north; the player stands `distance` north of it,
  // facing further north.
  game::Enemy& FaceOff(float distance, float sightRange, float attackRange) {
    StartHeld();
    game::Enemy& rival = Rival(0);
    ParkOthers(rival);
    rival.sightRange = sightRange;
    rival.attackRange = attackRange;
    PlaceRival(rival, kRivalSpot.x, kRivalSpot.z, 0.0f);
    HoldPlayer(kRivalSpot + Vec3(0.0f, 0.0f, distance), 0.0f);
    return rival;
  }
  // The floor point under the rival.
  static Vec3 OnFloor(const game::Enemy& rival) {
    const Vec3 at = rival.object().transform().Position();
    return {at.x, 0.0f, at.z};
  }
  int FramesOf(float seconds) const { return static_cast<int>(std::lround(seconds * 60.0f)); }
};

// --- The decision ---------------------------------------------------------------------------

struct DecisionCase {
  const char* name;
  float distance, sightRange, attackRange;
  bool inSight, inAttack;
  bool patrols, chases;
  AttackPhase phase;
};

class RivalDecisionTest : public RivalAiTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(RivalDecisionTest, PatrolsChasesOrAttacksByTheSpheresThePlayerIsIn) {
  const DecisionCase& c = GetParam();
  game::Enemy& rival = FaceOff(c.distance, c.sightRange, c.attackRange);
  const Vec3 walkPointBefore = rival.walkPoint;
  Play();
  Frames(1);

  EXPECT_EQ(rival.playerInSightRange, c.inSight);
  EXPECT_EQ(rival.playerInAttackRange, c.inAttack);
  // A patrol step always draws a candidate, accepted or not.
  EXPECT_EQ(rival.walkPoint != walkPointBefore, c.patrols);
  const bool headsForPlayer = Across(rival.agent->destination(), player().object().transform().Position()) < 0.2f;
  EXPECT_EQ(headsForPlayer, c.chases);
  EXPECT_EQ(rival.attackPhase(), c.phase);
  EXPECT_EQ(Pending(rival, "EndAttack"), c.phase == AttackPhase::During ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, RivalDecisionTest,
    ::testing::Values(
        DecisionCase{"OutsideBoth", 7.0f, 4.5f, 2.0f, false, false, true, false, AttackPhase::Before},
        DecisionCase{"InSightOnly", 3.5f, 4.5f, 2.0f, true, false, false, true, AttackPhase::Before},
        DecisionCase{"InBoth", 1.5f, 4.5f, 2.0f, true, true, false, false, AttackPhase::During},
        // An attack sphere larger than the sight sphere, the player between the two: the rival
        // neither patrols, nor chases, nor begins a cycle.
        DecisionCase{"InAttackOnly", 3.5f, 2.0f, 4.5f, false, true, false, false, AttackPhase::Before},
        DecisionCase{"InBothWithTheLargerAttackSphere", 1.5f, 2.0f, 4.5f, true, true, false, false,
                     AttackPhase::During}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

TEST_F(RivalAiTest, TheChaseFollowsThePlayerEveryFrameAndPatrolResumesTowardTheOldWalkPoint) {
  game::Enemy& rival = FaceOff(8.0f, 4.5f, 2.0f);
  Play();
  ASSERT_TRUE(host().RunUntil([&] { return rival.hasWalkPoint(); }, 20));
  const Vec3 walkPoint = rival.walkPoint;

  for (float x : {-1.0f, 0.5f, 1.5f}) {
    HoldPlayer(OnFloor(rival) + Vec3(x, 0.0f, 3.5f), 0.0f);
    Frames(1);
    EXPECT_TRUE(rival.playerInSightRange);
    EXPECT_LT(Across(rival.agent->destination(), player().object().transform().Position()), 0.2f) << x;
    EXPECT_EQ(rival.walkPoint, walkPoint);
  }

  HoldPlayer(OnFloor(rival) + Vec3(0.0f, 0.0f, 9.0f), 0.0f);
  Frames(1);
  EXPECT_FALSE(rival.playerInSightRange);
  EXPECT_EQ(rival.walkPoint, walkPoint);
  EXPECT_LT(Across(rival.agent->destination(), walkPoint), 0.2f);
}

// --- The attack cycle -----------------------------------------------------------------------

TEST_F(RivalAiTest, ACycleAttacksForAttackTimeRestsForPeaceTimeAndIgnoresFurtherBegins) {
  game::Enemy& rival = FaceOff(1.5f, 4.5f, 2.0f);
  const int attackFrames = FramesOf(match().attackTime);
  const int peaceFrames = FramesOf(match().peaceTime);
  Play();
  Frames(1);
  ASSERT_EQ(PhaseFrames(rival, "During").size(), 1u);
  const long begun = PhaseFrames(rival, "During")[0];

  // The player stays in both spheres all along: no second cycle starts over the first.
  for (int f = 1; f < attackFrames; ++f) {
    Frames(1);
    ASSERT_EQ(rival.attackPhase(), AttackPhase::During) << "frame " << f;
    ASSERT_EQ(Pending(rival, "EndAttack"), 1);
  }
  Frames(1);
  EXPECT_EQ(rival.attackPhase(), AttackPhase::After);
  EXPECT_EQ(Pending(rival, "EndAttack"), 0);
  EXPECT_EQ(Pending(rival, "RearmAttack"), 1);
  ASSERT_EQ(PhaseFrames(rival, "After").size(), 1u);
  EXPECT_EQ(PhaseFrames(rival, "After")[0] - begun, attackFrames);

  for (int f = 1; f < peaceFrames; ++f) {
    Frames(1);
    ASSERT_EQ(rival.attackPhase(), AttackPhase::After) << "frame " << f;
  }
  Frames(1);
  ASSERT_EQ(PhaseFrames(rival, "Before").size(), 1u);
  EXPECT_EQ(PhaseFrames(rival, "Before")[0] - begun, attackFrames + peaceFrames);
  EXPECT_EQ(PhaseFrames(rival, "During").size(), 1u);

  // Re-armed, the next cycle begins on the very next frame the player is still close.
  Frames(1);
  ASSERT_EQ(PhaseFrames(rival, "During").size(), 2u);
  EXPECT_EQ(PhaseFrames(rival, "During")[1] - begun, attackFrames + peaceFrames + 1);
}

TEST_F(RivalAiTest, LeavingTheSpheresNeitherShortensNorCancelsACycle) {
  game::Enemy& rival = FaceOff(1.5f, 4.5f, 2.0f);
  const int attackFrames = FramesOf(match().attackTime);
  const int peaceFrames = FramesOf(match().peaceTime);
  Play();
  Frames(1);
  const long begun = PhaseFrames(rival, "During").at(0);
  HoldPlayer(kRivalSpot + Vec3(0.0f, 0.0f, 9.0f), 0.0f);
  Frames(attackFrames + peaceFrames + 30);

  ASSERT_EQ(PhaseFrames(rival, "After").size(), 1u);
  ASSERT_EQ(PhaseFrames(rival, "Before").size(), 1u);
  EXPECT_EQ(PhaseFrames(rival, "After")[0] - begun, attackFrames);
  EXPECT_EQ(PhaseFrames(rival, "Before")[0] - begun, attackFrames + peaceFrames);
  EXPECT_EQ(PhaseFrames(rival, "During").size(), 1u);
}

TEST_F(RivalAiTest, TheRivalTurnsToFaceThePlayerOnlyWhileAttacking) {
  // The player is close on the rival's right; an attack sphere larger than the sight sphere lets
  // it stand between the two later on.
  game::Enemy& rival = FaceOff(0.0f, 2.0f, 4.5f);
  HoldPlayer(kRivalSpot + Vec3(1.5f, 0.0f, 0.0f), 0.0f);
  const auto facing = [&](Vec3 target) {
    const Vec3 to = platform::NormalizedOrZero(target - rival.object().transform().Position());
    return glm::dot(rival.object().transform().Forward(), to);
  };
  Play();
  Frames(1);
  ASSERT_EQ(rival.attackPhase(), AttackPhase::During);
  const float firstFrame = facing(player().object().transform().Position());
  EXPECT_GT(firstFrame, 0.0f);  // already turning in the frame the cycle began
  EXPECT_LT(firstFrame, 0.5f);  // but only part of the way

  // Between the spheres: no new cycle could start, yet the running one still turns the rival.
  HoldPlayer(kRivalSpot + Vec3(-3.0f, 0.0f, 0.0f), 0.0f);
  Frames(FramesOf(match().attackTime) - 2);
  ASSERT_EQ(rival.attackPhase(), AttackPhase::During);
  EXPECT_FALSE(rival.playerInSightRange);
  EXPECT_GT(facing(player().object().transform().Position()), 0.95f);

  // Resting: the player walks round to the other side, and the rival no longer follows it.
  Frames(2);
  ASSERT_EQ(rival.attackPhase(), AttackPhase::After);
  const Vec3 rested = rival.object().transform().Forward();
  HoldPlayer(kRivalSpot + Vec3(1.5f, 0.0f, 0.0f), 0.0f);
  Frames(30);
  EXPECT_TRUE(rival.playerInAttackRange);
  EXPECT_GT(glm::dot(rival.object().transform().Forward(), rested), 0.99999f);
}

// --- Walk points ----------------------------------------------------------------------------

class RivalWalkPointTest : public RivalAiTest {
 protected:
  // The first rival alone at `at`, its legs off so that it stays exactly where it is put, blind
  // to a player far away.
  game::Enemy& StandAlone(float x, float z, float walkPointRange) {
    StartHeld();
    game::Enemy& rival = Rival(0);
    ParkOthers(rival);
    rival.sightRange = 1.0f;
    rival.attackRange = 0.5f;
    rival.walkPointRange = walkPointRange;
    rival.agent->SetEnabled(false);
    PlaceRival(rival, x, z, 0.0f);
    HoldPlayer(Vec3(-10.0f, 0.0f, -12.0f), 0.0f);
    return rival;
  }
};

TEST_F(RivalWalkPointTest, AWalkPointExactlyOneAndAHalfAwayIsNotReachedButOneCloserIs) {
  game::Enemy& rival = StandAlone(2.0f, -8.0f, 6.0f);
  const Vec3 at = rival.object().transform().Position();
  Play();
  ASSERT_TRUE(host().RunUntil([&] { return rival.hasWalkPoint(); }, 20));

  rival.walkPoint = at + Vec3(1.5f, 0.0f, 0.0f);
  Frames(1);
  EXPECT_EQ(rival.distanceToWalkPoint, Vec3(-1.5f, 0.0f, 0.0f));
  EXPECT_TRUE(rival.hasWalkPoint());
  EXPECT_EQ(rival.walkPoint, at + Vec3(1.5f, 0.0f, 0.0f));
  EXPECT_LT(Across(rival.agent->destination(), rival.walkPoint), 0.2f);

  rival.walkPoint = at + Vec3(1.49f, 0.0f, 0.0f);
  Frames(1);
  EXPECT_FALSE(rival.hasWalkPoint());
  EXPECT_EQ(rival.walkPoint, at + Vec3(1.49f, 0.0f, 0.0f));  // reached, not yet replaced
  Frames(1);
  EXPECT_NE(rival.walkPoint, at + Vec3(1.49f, 0.0f, 0.0f));
}

TEST_F(RivalWalkPointTest, EachCandidateTakesTheZOffsetThenTheXOffsetFromTheSharedGenerator) {
  const float range = 4.0f;
  game::Enemy& rival = StandAlone(0.0f, -6.0f, range);
  const Vec3 at = rival.object().transform().Position();
  Play();
  int draws = 0;
  for (int f = 0; f < 40 && draws < 10; ++f) {
    const bool drawing = !rival.hasWalkPoint();
    // Only this rival draws from the shared generator while the others are parked.
    platform::Random next = host().engine().random();
    const float z = next.Range(-range, range);
    const float x = next.Range(-range, range);
    Frames(1);
    if (drawing) {
      EXPECT_EQ(rival.walkPoint, Vec3(at.x + x, at.y, at.z + z)) << "draw " << draws;
      ++draws;
    }
    if (rival.hasWalkPoint()) rival.walkPoint = at;  // reached: the step after next draws again
  }
  EXPECT_EQ(draws, 10);
}

TEST_F(RivalWalkPointTest, WithARangeOfZeroTheRivalDrawsItsOwnPlaceEveryStepAndStaysPut) {
  game::Enemy& rival = StandAlone(3.0f, -9.0f, 0.0f);
  rival.agent->SetEnabled(true);
  Play();
  Frames(2);
  const Vec3 start = rival.object().transform().Position();
  for (int f = 0; f < 60; ++f) {
    const Vec3 before = rival.object().transform().Position();
    Frames(1);
    EXPECT_LT(Distance(rival.walkPoint, before), 1e-4f) << "frame " << f;
    EXPECT_LT(Across(rival.agent->destination(), before), 0.05f) << "frame " << f;
    EXPECT_FALSE(rival.hasWalkPoint()) << "frame " << f;
  }
  EXPECT_LT(Distance(rival.object().transform().Position(), start), 0.05f);
}

TEST_F(RivalWalkPointTest, ACandidateBeyondTheFloorEdgeIsShownButNeverWalkedTo) {
  game::Enemy& rival = StandAlone(14.3f, -3.0f, 3.0f);
  const Vec3 at = rival.object().transform().Position();
  platform::DebugLines& lines = host().engine().render().debugLines;
  lines.enabled = true;
  Play();
  int holes = 0;
  for (int f = 0; f < 200 && holes < 3; ++f) {
    const Vec3 destinationBefore = rival.agent->destination();
    const bool drew = !rival.hasWalkPoint();
    lines.Clear();
    Frames(1);
    if (drew && rival.walkPoint.x > 15.0f) {
      ++holes;
      EXPECT_FALSE(rival.hasWalkPoint());
      EXPECT_EQ(rival.agent->destination(), destinationBefore);
      // The gizmo's last line is the walk-point ray: it starts at the rejected candidate.
      ASSERT_FALSE(lines.lines().empty());
      EXPECT_EQ(lines.lines().back().from, rival.walkPoint);
      EXPECT_LT(Distance(lines.lines().back().to, rival.walkPoint - Vec3(0.0f, 1.0f, 0.0f)), 1e-5f);
    } else if (rival.hasWalkPoint()) {
      // Accepted: reach it at once, so that the next step draws again.
      rival.walkPoint = rival.object().transform().Position();
    }
  }
  EXPECT_EQ(holes, 3);
  EXPECT_EQ(rival.object().transform().Position(), at);
}

// --- Splashes, the run animation and the end of the match -------------------------------------

TEST_F(RivalAiTest, BeforeTheMatchAVisibleRivalStandsStillWithSplashesAndRunning) {
  StartHeld();
  std::vector<Vec3> spawned;
  for (game::Enemy* rival : match().enemies) spawned.push_back(rival->object().transform().Position());
  Frames(30);
  ASSERT_EQ(screens().gameState(), GameState::Start);
  int visible = 0;
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    const game::Enemy& rival = Rival(i);
    const bool seen = rival.brushRenderer->IsVisible();
    visible += seen;
    EXPECT_EQ(rival.object().transform().Position(), spawned[i]) << rival.displayName;
    EXPECT_EQ(rival.leftSplash->IsPlaying(), seen) << rival.displayName;
    EXPECT_EQ(rival.rightSplash->IsPlaying(), seen) << rival.displayName;
    EXPECT_EQ(rival.animator->GetBool("Run"), seen) << rival.displayName;
  }
  EXPECT_GT(visible, 0);
}

TEST_F(RivalAiTest, SplashesAndRunningFollowWhetherTheBrushIsOnScreen) {
  game::Enemy& rival = FaceOff(8.0f, 4.5f, 2.0f);
  Play();
  Frames(2);
  ASSERT_TRUE(rival.brushRenderer->IsVisible());
  EXPECT_TRUE(rival.leftSplash->IsPlaying());
  EXPECT_TRUE(rival.animator->GetBool("Run"));

  rival.agent->SetEnabled(false);
  Place(rival.object(), {0.0f, 0.0f, 60.0f}, 0.0f);  // far beyond the camera's view
  Frames(1);
  ASSERT_FALSE(rival.brushRenderer->IsVisible());
  EXPECT_FALSE(rival.leftSplash->IsPlaying());
  EXPECT_FALSE(rival.rightSplash->IsPlaying());
  EXPECT_FALSE(rival.animator->GetBool("Run"));

  PlaceRival(rival, kRivalSpot.x, kRivalSpot.z, 0.0f);
  Frames(1);
  EXPECT_TRUE(rival.leftSplash->IsPlaying());
  EXPECT_TRUE(rival.animator->GetBool("Run"));
}

class RivalAfterMatchTest : public RivalAiTest, public ::testing::WithParamInterface<GameState> {};

TEST_P(RivalAfterMatchTest, EveryRivalsAgentIsDisabledWhileSplashesStillFollowTheBrush) {
  StartMatch();
  Frames(30);
  screens().SetPanel(GetParam());
  Frames(1);
  for (game::Enemy* rival : match().enemies) {
    EXPECT_FALSE(rival->agent->enabled()) << rival->displayName;
    EXPECT_EQ(rival->leftSplash->IsPlaying(), rival->brushRenderer->IsVisible()) << rival->displayName;
    EXPECT_EQ(rival->animator->GetBool("Run"), rival->brushRenderer->IsVisible()) << rival->displayName;
  }
  // An agent switched back on is off again in the next frame.
  Rival(0).agent->SetEnabled(true);
  Frames(1);
  EXPECT_FALSE(Rival(0).agent->enabled());
}

INSTANTIATE_TEST_SUITE_P(Ends, RivalAfterMatchTest, ::testing::Values(GameState::Win, GameState::Lose),
                         [](const ::testing::TestParamInfo<GameState>& info) {
                           return std::string(game::GameStateName(info.param));
                         });

// --- The editor gizmo ---------------------------------------------------------------------

TEST_F(RivalAiTest, TheGizmoShowsBothSpheresAndTheWalkPointRayOnlyWhenAsked) {
  game::Enemy& rival = FaceOff(8.0f, 4.5f, 2.0f);
  platform::DebugLines& lines = host().engine().render().debugLines;
  Play();
  Frames(1);
  EXPECT_TRUE(lines.lines().empty());

  lines.enabled = true;
  const Vec3 at = rival.object().transform().Position();
  Frames(1);
  const auto& drawn = lines.lines();
  ASSERT_FALSE(drawn.empty());
  // The red sphere comes first, then the yellow one, then the yellow ray.
  const platform::ColorF red{1.0f, 0.0f, 0.0f, 1.0f};
  std::size_t reds = 0;
  while (reds < drawn.size() && drawn[reds].color == red) ++reds;
  ASSERT_GT(reds, 0u);
  ASSERT_EQ(drawn.size(), 2 * reds + 1);
  for (std::size_t i = 0; i < reds; ++i) EXPECT_NEAR(Distance(drawn[i].from, at), 2.0f, 1e-3f);
  for (std::size_t i = reds; i < drawn.size(); ++i) EXPECT_NE(drawn[i].color, red);
  for (std::size_t i = reds; i < 2 * reds; ++i) EXPECT_NEAR(Distance(drawn[i].from, at), 4.5f, 1e-3f);
  EXPECT_EQ(drawn.back().from, rival.walkPoint);
  EXPECT_NEAR(drawn.back().from.y - drawn.back().to.y, 1.0f, 1e-5f);
}

}  // namespace
