// A rival's touch on the player, and what is left of a rival the player has knocked out.
#include <cmath>

#include "match/object_names.h"
#include "platform/anim/animator.h"
#include "platform/analytics/analytics.h"
#include "platform/fx/particle_system.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/render/renderer.h"
#include "support/rival_fixture.h"

namespace {

using game::GameState;
using platform::Vec3;
using testing_support::RivalTest;

// An open stretch of floor in the south of the arena.
const Vec3 kPlayerSpot{0.0f, 0.0f, -9.0f};

class RivalHitTest : public RivalTest {
 protected:
  // The player stands at kPlayerSpot facing north; the rival stands just behind it, facing it,
  // close enough that its front trigger overlaps the player's body but its own body does not.
  game::Enemy& BehindThePlayer(std::size_t i) {
    game::Enemy& rival = Rival(i);
    PlaceRival(rival, kPlayerSpot.x, kPlayerSpot.z - 1.0f, 0.0f);
    return rival;
  }
  // The rival stands at the player's right, facing it, its front trigger on the player's side.
  game::Enemy& BesideThePlayer(std::size_t i) {
    game::Enemy& rival = Rival(i);
    PlaceRival(rival, kPlayerSpot.x + 1.0f, kPlayerSpot.z, -90.0f);
    return rival;
  }
  std::vector<platform::TraceFields> KnockOuts(const std::string& by) const {
    std::vector<platform::TraceFields> out;
    for (const auto& e : Events("knockout"))
      if (e["by"] == by) out.push_back(e);
    return out;
  }
  std::vector<std::string> Panels() const {
    std::vector<std::string> out;
    for (const auto& e : Events("panel")) out.push_back(e["panel"]);
    return out;
  }
  long FrameOf(const platform::TraceFields& e) const { return e["frame"]; }
};

TEST_F(RivalHitTest, ATouchKnocksThePlayerOutAndTheLoseScreenFollowsOneSecondLater) {
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  game::Enemy& rival = BehindThePlayer(0);
  Play();
  Frames(2);  // the first frame at 60 fps is shorter than a physics step

  ASSERT_EQ(KnockOuts("rival").size(), 1u);
  EXPECT_EQ(KnockOuts("rival")[0]["name"], rival.displayName);
  EXPECT_TRUE(KnockOuts("player").empty());
  EXPECT_FALSE(rival.isDead);
  // The match is lost at once; the lose screen is not shown yet.
  EXPECT_EQ(screens().gameState(), GameState::Lose);
  EXPECT_EQ(Events("state").back()["state"], "Lose");
  EXPECT_FALSE(screens().losePanel->activeSelf());
  EXPECT_EQ(Pending(match(), "Lose"), 1);
  EXPECT_TRUE(screens().hideLoseLeaderBoard);

  game::Player& p = player();
  EXPECT_TRUE(p.isDead);
  EXPECT_FALSE(p.frontCollider->isTrigger());
  EXPECT_FALSE(p.animator->enabled());
  ASSERT_FALSE(p.ragdoll.empty());
  for (platform::Body* limb : p.ragdoll) {
    EXPECT_FALSE(limb->kinematic()) << limb->object().name();
    EXPECT_FALSE(limb->object().GetComponent<platform::Collider>()->isTrigger()) << limb->object().name();
  }
  platform::Object& holder = *p.brushRenderer->object().parent();
  EXPECT_EQ(holder.layer(), 0);
  const platform::Body* loose = holder.GetComponent<platform::Body>();
  ASSERT_NE(loose, nullptr);
  const platform::Body::Settings defaults;
  EXPECT_EQ(loose->mass(), defaults.mass);
  EXPECT_EQ(loose->kinematic(), defaults.kinematic);
  EXPECT_EQ(loose->useGravity(), defaults.useGravity);

  // Every rival was sent to the middle, and every one halted in that same frame.
  for (game::Enemy* r : match().enemies) {
    EXPECT_LT(glm::length(r->agent->destination()), 0.2f) << r->displayName;
    EXPECT_FALSE(r->agent->enabled()) << r->displayName;
  }

  const long knockedOut = FrameOf(KnockOuts("rival")[0]);
  Seconds(1.1);
  ASSERT_EQ(Panels().back(), "lose");
  EXPECT_EQ(FrameOf(Events("panel").back()) - knockedOut, 60);
  // The lose board holds the player's row alone.
  ASSERT_EQ(Events("board").size(), 1u);
  EXPECT_EQ(Events("board")[0]["rows"].size(), 1u);
  int finished = 0;
  for (const auto& r : host().analytics().Reports()) finished += r.report == "level_finished";
  EXPECT_EQ(finished, 1);
}

struct RefusedTouch {
  const char* name;
  enum { Diving, PlayerDead, Start, Win, Lose } guard;
};

class RivalRefusedTouchTest : public RivalHitTest, public ::testing::WithParamInterface<RefusedTouch> {};

TEST_P(RivalRefusedTouchTest, TheTouchDoesNothing) {
  const RefusedTouch& c = GetParam();
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  // The colour ahead of a diving player stays its own, whatever the colour reader last said.
  const auto keepDiving = [&] {
    if (c.guard == RefusedTouch::Diving) player().frontColor = game::GameManager::selectedLevel->playerfrontColor;
  };
  switch (c.guard) {
    case RefusedTouch::Diving:
      // Over its own colour the player dives, and dashes off at diving speed: it is put back.
      Play();
      Frames(2);
      keepDiving();
      Frames(1);
      ASSERT_TRUE(player().isDiving);
      HoldPlayer(kPlayerSpot, 0.0f);
      break;
    case RefusedTouch::PlayerDead:
      Play();
      player().isDead = true;
      break;
    case RefusedTouch::Start:
      break;
    case RefusedTouch::Win:
      screens().SetPanel(GameState::Win);
      break;
    case RefusedTouch::Lose:
      screens().SetPanel(GameState::Lose);
      break;
  }
  game::Enemy& rival = BehindThePlayer(0);
  const GameState state = screens().gameState();
  const bool dead = player().isDead;
  for (int f = 0; f < 2; ++f) {
    keepDiving();
    Frames(1);
  }

  EXPECT_EQ(player().isDiving, c.guard == RefusedTouch::Diving);
  EXPECT_TRUE(KnockOuts("rival").empty());
  EXPECT_EQ(screens().gameState(), state);
  EXPECT_EQ(player().isDead, dead);
  EXPECT_TRUE(player().frontCollider->isTrigger());
  EXPECT_FALSE(screens().hideLoseLeaderBoard);
  EXPECT_EQ(Pending(match(), "Lose"), 0);
  EXPECT_FALSE(rival.isDead);
}

INSTANTIATE_TEST_SUITE_P(Guards, RivalRefusedTouchTest,
                         ::testing::Values(RefusedTouch{"PlayerDiving", RefusedTouch::Diving},
                                           RefusedTouch{"PlayerAlreadyDown", RefusedTouch::PlayerDead},
                                           RefusedTouch{"BeforeTheMatch", RefusedTouch::Start},
                                           RefusedTouch{"AfterAWin", RefusedTouch::Win},
                                           RefusedTouch{"AfterALoss", RefusedTouch::Lose}),
                         [](const ::testing::TestParamInfo<RefusedTouch>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RivalHitTest, ATouchByAColliderOffThePlayersLayerDoesNothing) {
  // The player's body is moved off its layer: the rival's front trigger still meets it, and the
  // player's own handler, which hears of the same contact, proves that it was met.
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  player().object().SetLayer(0);
  game::Enemy& rival = BehindThePlayer(0);
  Play();
  Frames(2);
  EXPECT_TRUE(KnockOuts("rival").empty());
  EXPECT_EQ(KnockOuts("player").size(), 1u);
  EXPECT_TRUE(rival.isDead);
  EXPECT_FALSE(player().isDead);
  EXPECT_EQ(screens().gameState(), GameState::Play);
}

struct LimbTouch {
  const char* name;
  const char* limb;  // the player's limb that reaches into the rival's body
};

class RivalLimbTouchTest : public RivalHitTest, public ::testing::WithParamInterface<LimbTouch> {};

// Only a rival's front knocks the player out: a rival standing beside the player, facing away,
// with the player's arm reaching into its body, knocks nobody out either way.
TEST_P(RivalLimbTouchTest, ThePlayersLimbInARivalsBodyKnocksNobodyOut) {
  const LimbTouch& c = GetParam();
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  game::Enemy& rival = Rival(0);
  ParkOthers(rival);
  const platform::Object& limb = *player().object().FindChild(c.limb);
  const Vec3 reach = limb.transform().Position() - kPlayerSpot;
  const float side = reach.x > 0.0f ? 1.0f : -1.0f;
  // The rival's body (radius 0.4) takes in the arm (radius 0.08) by 5 cm, and its front points
  // away from the player.
  constexpr float kBodyRadius = 0.4f, kArmRadius = 0.08f, kFrontHalfWidth = 0.45f;
  const float rivalX = reach.x + side * (kBodyRadius + kArmRadius - 0.05f);
  PlaceRival(rival, rivalX, kPlayerSpot.z, side * 90.0f);
  ASSERT_GT(std::abs(rivalX) - kBodyRadius, kFrontHalfWidth) << "the player's body and front stay clear";
  Play();
  Frames(3);
  EXPECT_TRUE(KnockOuts("rival").empty());
  EXPECT_TRUE(KnockOuts("player").empty());
  EXPECT_FALSE(player().isDead);
  EXPECT_FALSE(rival.isDead);
  EXPECT_EQ(screens().gameState(), GameState::Play);
}

INSTANTIATE_TEST_SUITE_P(Limbs, RivalLimbTouchTest,
                         ::testing::Values(LimbTouch{"LeftArm", "leftArm"}, LimbTouch{"RightArm", "rightArm"}),
                         [](const ::testing::TestParamInfo<LimbTouch>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RivalHitTest, TwoRivalsTouchingInOneStepKnockThePlayerOutOnce) {
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  BehindThePlayer(0);
  BesideThePlayer(1);
  Play();
  Frames(2);
  EXPECT_EQ(KnockOuts("rival").size(), 1u);
  EXPECT_TRUE(KnockOuts("player").empty());
  EXPECT_EQ(Pending(match(), "Lose"), 1);
  Seconds(1.5);
  std::vector<std::string> panels = Panels();
  EXPECT_EQ(std::count(panels.begin(), panels.end(), "lose"), 1);
  int finished = 0;
  for (const auto& r : host().analytics().Reports()) finished += r.report == "level_finished";
  EXPECT_EQ(finished, 1);
}

TEST_F(RivalHitTest, ATouchJustAfterATimeOutWinShowsTheWinScreenThenTheLoseScreenWithoutABoard) {
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  Play();
  auto lead = std::make_shared<game::EnemyCounter>();
  lead->name = game::GameManager::selectedLevel->playerName;
  lead->count = 10;
  match().leaderBoard = {lead};
  screens().time = 0.01f;
  ASSERT_TRUE(host().RunUntil([&] { return screens().decided(); }, 5));
  ASSERT_EQ(Pending(match(), "Win"), 1);

  // Still in play during the 0.7 s before the win shows: a rival gets there first.
  BehindThePlayer(0);
  Frames(2);
  ASSERT_EQ(KnockOuts("rival").size(), 1u);
  EXPECT_EQ(screens().gameState(), GameState::Lose);
  Seconds(1.2);

  std::vector<std::string> panels = Panels();
  ASSERT_GE(panels.size(), 2u);
  EXPECT_EQ(panels[panels.size() - 2], "win");
  EXPECT_EQ(panels.back(), "lose");
  // The board was built once, for the win screen; the lose screen gets none.
  ASSERT_EQ(Events("board").size(), 1u);
  EXPECT_EQ(Events("board")[0]["board"], "win");
  EXPECT_EQ(screens().gameState(), GameState::Lose);
}

// --- A rival the player has knocked out ----------------------------------------------------

class KnockedOutRivalTest : public RivalHitTest {
 protected:
  // The player runs its front into the rival's back.
  game::Enemy& KnockOutByPlayer() {
    StartHeld();
    HoldPlayer(kPlayerSpot, 0.0f);
    game::Enemy& rival = Rival(0);
    PlaceRival(rival, kPlayerSpot.x, kPlayerSpot.z + 1.0f, 0.0f);
    Play();
    Frames(2);
    EXPECT_TRUE(rival.isDead);
    EXPECT_EQ(KnockOuts("player").size(), 1u);
    return rival;
  }

  // The rival named `name`, looked up afresh: a fallen rival is removed once off screen, so a
  // reference kept across frames could outlive it. nullptr once it is gone.
  game::Enemy* Live(const std::string& name) {
    platform::Object* o = host().engine().Find(name);
    return o ? o->GetComponent<game::Enemy>() : nullptr;
  }
};

TEST_F(KnockedOutRivalTest, IgnoresEveryFurtherContactThePlayersIncluded) {
  KnockOutByPlayer();
  const Vec3 at = kPlayerSpot + Vec3(0.0f, 0.0f, 1.0f);  // the floor under the fallen rival
  // The player backs off and walks into the fallen rival again, front and back.
  for (float yaw : {0.0f, 180.0f}) {
    HoldPlayer(at - Vec3(0.0f, 0.0f, 4.0f), yaw);
    Frames(2);
    HoldPlayer(at + Vec3(0.0f, 0.0f, yaw == 0.0f ? -1.0f : 1.0f), yaw);
    Frames(2);
  }
  EXPECT_TRUE(KnockOuts("rival").empty());
  EXPECT_EQ(KnockOuts("player").size(), 1u);
  EXPECT_FALSE(player().isDead);
  EXPECT_EQ(screens().gameState(), GameState::Play);
}

TEST_F(KnockedOutRivalTest, MakesNoDecisionsAndStaysStillWithSplashesStopped) {
  const std::string name = KnockOutByPlayer().object().name();
  const game::Enemy& fallen = *Live(name);
  ASSERT_TRUE(fallen.playerInSightRange);  // its last look, just before it fell
  const Vec3 walkPoint = fallen.walkPoint;
  const Vec3 destination = fallen.agent->destination();
  // Far out of its sight: a rival still deciding would look again and patrol.
  HoldPlayer(kPlayerSpot + Vec3(0.0f, 0.0f, 9.0f), 0.0f);
  Frames(30);
  const game::Enemy* still = Live(name);
  ASSERT_NE(still, nullptr) << "the fallen rival stays while its brush is on screen";
  const game::Enemy& rival = *still;
  ASSERT_TRUE(rival.brushRenderer->IsVisible());
  EXPECT_TRUE(rival.playerInSightRange);
  EXPECT_EQ(rival.walkPoint, walkPoint);
  EXPECT_EQ(rival.agent->destination(), destination);
  EXPECT_FALSE(rival.leftSplash->IsPlaying());
  EXPECT_FALSE(rival.rightSplash->IsPlaying());
  EXPECT_FALSE(rival.animator->GetBool("Run"));
}

TEST_F(KnockedOutRivalTest, IsRemovedOnTheFirstFrameItsBrushIsOffScreenAndNotBefore) {
  const std::string name = KnockOutByPlayer().object().name();
  const auto brushes = [&] {
    int n = 0;
    for (const auto& o : host().engine().objects()) n += o->name() == game::names::kBrush;
    return n;
  };
  Frames(60);
  game::Enemy* rival = Live(name);
  ASSERT_NE(rival, nullptr) << "the fallen rival stays while its brush is on screen";
  ASSERT_TRUE(rival->brushRenderer->IsVisible());
  platform::Object& brush = *rival->brush;
  const int brushesBefore = brushes();

  // The loose brush is flung far out of the camera's view.
  brush.transform().SetPosition({80.0f, 1.0f, 80.0f});
  brush.GetComponent<platform::Body>()->SetVelocity(Vec3(0.0f));
  Frames(1);
  EXPECT_EQ(host().engine().Find(name), nullptr);
  EXPECT_EQ(brushes(), brushesBefore - 1) << "the whole rival goes, its brush included";
}

}  // namespace
