// The player's front reaching a rival knocks the rival out: what becomes of the rival, when a
// touch does nothing, and the last knock-out winning the match.
#include <algorithm>
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/trace.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "support/player_fixture.h"

namespace {

using game::GameState;
using testing_support::PlayerTest;

// Shared scene for the knock-out tests. Each test starts held on the start screen, runs a frame,
// places the pair and calls Play, so the touch is judged from a known position.
class KnockOutTest : public PlayerTest {
 protected:
  // The player stands still at (x, z) facing +z; the rival stands a step ahead, facing away, so
  // only the player's front reaches the other.
  void PutRivalAhead(game::Enemy& rival, float x, float z) {
    PlacePlayer(x, z, 0.0f);
    player().speed = 0.0f;
    // Both yaws are 0, so with z = -4 the rival stands at -3 and shows the player its back.
    PlaceRival(rival, x, z + 1.0f, 0.0f);
  }
  bool Fighting(const game::Enemy& rival) {
    // Compares addresses, because the match keeps pointers. A fallen rival leaves this list, yet
    // its object can still be inspected afterwards.
    return std::find(match().enemies.begin(), match().enemies.end(), &rival) != match().enemies.end();
  }
};

TEST_F(KnockOutTest, ARivalReachedByThePlayersFrontFallsAndLeavesTheFight) {
  StartHeld();
  Frames(1);
  game::Enemy& rival = Rival(0);
  PutRivalAhead(rival, 0.0f, -4.0f);
  Play();
  // Three frames at 60 per second are 0.05 s, long enough for at least two physics steps of 0.02 s
  // to report the touch.
  Frames(3);
  EXPECT_TRUE(rival.isDead);
  EXPECT_EQ(rival.object().layer(), 0);
  EXPECT_FALSE(rival.animator->enabled());
  EXPECT_FALSE(rival.agent->enabled());
  EXPECT_EQ(rival.object().GetComponent<platform::BoxCollider>(), nullptr) << "its front trigger is gone";
  // Without this check an empty ragdoll would let the loop below pass without testing a limb.
  ASSERT_FALSE(rival.ragdoll.empty());
  for (const platform::Body* limb : rival.ragdoll) {
    EXPECT_FALSE(limb->kinematic()) << limb->object().name();
    EXPECT_FALSE(limb->object().GetComponent<platform::Collider>()->isTrigger()) << limb->object().name();
  }
  EXPECT_EQ(rival.brush->layer(), 0);
  const platform::Body* brushBody = rival.brush->GetComponent<platform::Body>();
  ASSERT_NE(brushBody, nullptr);
  EXPECT_EQ(brushBody->mass(), 20.0f);
  EXPECT_FALSE(Fighting(rival));
  // The match began with three rivals, so two remain and play goes on.
  EXPECT_EQ(match().enemies.size(), 2u);
  EXPECT_FALSE(player().isDead);
  EXPECT_EQ(screens().gameState(), GameState::Play);
  const auto knockouts = Events("knockout");
  ASSERT_EQ(knockouts.size(), 1u);
  EXPECT_EQ(knockouts[0]["by"], "player");
  EXPECT_EQ(knockouts[0]["name"], game::GameManager::selectedLevel->names[0]);
}

// Each row changes a single condition of the scene that otherwise ends in a knock-out, so a
// failure points at one guard.
struct GuardCase {
  std::string name;
  bool diving;
  bool dead;
  bool play;
  bool rivalOnLayerZero;
};

class KnockOutGuardTest : public KnockOutTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(KnockOutGuardTest, ATouchThatDoesNotCountLeavesTheRivalStandingAndFighting) {
  const GuardCase& c = GetParam();
  StartHeld();
  Frames(1);
  game::Enemy& rival = Rival(0);
  PutRivalAhead(rival, 0.0f, -4.0f);
  // Set before the next frame runs, so no physics step sees the pair together with the rival still
  // on its usual layer.
  if (c.rivalOnLayerZero) rival.object().SetLayer(0);
  if (c.play) Play();
  if (c.diving) {
    // Over its own colour it stays submerged while the touch begins.
    player().frontColor = OwnColor();
    player().isDiving = true;
  }
  // Written in every row, but before any frame in the new placement, so the first touch already
  // meets the final state.
  player().isDead = c.dead;
  // Twice the three frames that are enough for a knock-out above, so a rival left standing is not
  // merely one that had too little time.
  Frames(6);
  EXPECT_FALSE(rival.isDead);
  EXPECT_TRUE(Fighting(rival));
  EXPECT_EQ(match().enemies.size(), 3u);
  EXPECT_TRUE(rival.animator->enabled());
  EXPECT_NE(rival.object().GetComponent<platform::BoxCollider>(), nullptr);
  EXPECT_TRUE(Events("knockout").empty());
}

INSTANTIATE_TEST_SUITE_P(Guards, KnockOutGuardTest,
                         ::testing::Values(GuardCase{"WhileDiving", true, false, true, false},
                                           GuardCase{"WhenThePlayerIsDown", false, true, true, false},
                                           GuardCase{"BeforePlay", false, false, false, false},
                                           GuardCase{"ARivalOffTheRivalLayer", false, false, true, true}),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

TEST_F(KnockOutTest, TouchingAFallenRivalAgainDoesNothing) {
  StartHeld();
  Frames(1);
  game::Enemy& rival = Rival(0);
  PutRivalAhead(rival, 0.0f, -4.0f);
  Play();
  Frames(3);
  ASSERT_TRUE(rival.isDead);
  // Moving away ends the overlap, so coming back begins a new touch instead of continuing the old
  // one.
  PlacePlayer(0.0f, -8.0f, 0.0f);
  Frames(3);
  // Reads the rival's present position, since it may have moved since it was placed at z = -3.
  PlacePlayer(rival.object().transform().Position().x, rival.object().transform().Position().z - 1.0f, 0.0f);
  Frames(3);
  EXPECT_EQ(Events("knockout").size(), 1u);
  EXPECT_EQ(match().enemies.size(), 2u);
}

TEST_F(KnockOutTest, KnockingOutTheLastRivalWinsTheMatchSevenTenthsOfASecondLater) {
  StartHeld();
  Frames(1);
  Play();
  // A copy, because each knock-out removes an entry from the match's own list while this loop is
  // still indexing.
  const std::vector<game::Enemy*> rivals = match().enemies;
  for (std::size_t i = 0; i < rivals.size(); ++i) {
    // With three rivals the meeting places are x = -6, 0 and 6, far enough apart that one touch
    // involves one rival.
    PutRivalAhead(*rivals[i], -6.0f + 6.0f * static_cast<float>(i), -8.0f);
    Frames(3);
    ASSERT_TRUE(rivals[i]->isDead) << "rival " << i;
    EXPECT_EQ(match().enemies.size(), rivals.size() - i - 1);
    // Holds after the last rival too: three frames are 0.05 s, well short of the 0.7 s delay
    // before the win.
    EXPECT_EQ(screens().gameState(), GameState::Play);
  }
  EXPECT_TRUE(match().enemies.empty());
  // At most 120 frames, two seconds at 60 per second, so a win that never comes fails here instead
  // of hanging.
  EXPECT_TRUE(host().RunUntil([&] { return screens().gameState() == GameState::Win; }, 120));
  const double last = Events("knockout").back()["time"];
  // Stays negative if no win was traced, which then fails the comparison below.
  double won = -1.0;
  for (const auto& s : Events("state"))
    if (s["state"] == "Win") won = s["time"];
  // State changes land on frames, so the delay may be off by one frame; the tiny extra absorbs
  // rounding.
  EXPECT_NEAR(won - last, 0.7, 1.0 / 60.0 + 1e-6);
}

TEST_F(KnockOutTest, WhenBothFrontsTouchAtOnceExactlyOneSideFalls) {
  // Face to face, each front reaches the other's body in the same physics step: whichever
  // handler runs first decides, and the other then finds nothing to do.
  StartHeld();
  Frames(1);
  game::Enemy& rival = Rival(0);
  rival.SetEnabled(true);
  PlacePlayer(0.0f, -4.0f, 0.0f);
  player().speed = 0.0f;
  // Yaw 180 turns the rival toward -z, one unit from the player and looking straight at it.
  PlaceRival(rival, 0.0f, -3.0f, 180.0f);
  Play();
  Frames(3);
  const bool rivalFell = rival.isDead, playerFell = player().isDead;
  // Unequal flags mean exactly one fell; both falling or neither falling fails. Which one falls is
  // left open, because it depends on the order of the handlers.
  EXPECT_NE(rivalFell, playerFell);
  EXPECT_EQ(Events("knockout").size(), 1u);
  if (rivalFell) {
    EXPECT_EQ(screens().gameState(), GameState::Play);
    EXPECT_FALSE(Fighting(rival));
  } else {
    // The player's fall loses the match within these same frames, unlike the win, which waits.
    EXPECT_EQ(screens().gameState(), GameState::Lose);
    EXPECT_TRUE(Fighting(rival));
  }
}

}  // namespace
