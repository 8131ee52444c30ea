// Push-back zones around the drums: the throw backward, the drum's recoil, the decal switch
// and the end of the push, and the touches that push nothing.
#include <string>

#include "platform/core/trace.h"
#include "platform/fx/particle_system.h"
#include "platform/physics/collider.h"
#include "player/push_back_force.h"
#include "support/player_fixture.h"

namespace {

using game::GameState;
using platform::Vec3;
using testing_support::PlayerTest;

class PushBackTest : public PlayerTest {
 protected:
  platform::Body& Drum(const std::string& name) {
    return *host().engine().Find(name)->GetComponent<platform::Body>();
  }
  game::PushBackForce& Push() { return *player().object().GetComponent<game::PushBackForce>(); }
  // A stride from the west drum's zone, running at it.
  void RunAtWestDrum() { PlacePlayer(-7.3f, 0.0f, -90.0f); }
  // The player's decals paint a colour that is not its own, so it never dives into its trail.
  void NeutralTrail() {
    for (platform::PaintDecal* decal : {player().frontPaint, player().backPaint})
      decal->SetColor(platform::ToFloat(platform::Color32{128, 128, 128, 255}));
  }
  // Steps frames until the push starts; false if it never does.
  bool UntilPushed(int maxFrames = 60) {
    return host().RunUntil([&] { return player().isPushed; }, maxFrames);
  }
};

struct ThrowCase {
  float speed;  // the push-back's strength
  float mass;   // the player's body
};

class PushBackThrowTest : public PushBackTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(PushBackThrowTest, TheNextStepThrowsThePlayerBackByForceTimesStepOverMassAndTheDrumRecoils) {
  const ThrowCase c = GetParam();
  StartHeld();
  Frames(1);
  Push().speed = c.speed;
  player().rb->SetMass(c.mass);
  player().rb->SetLinearDamping(0.0f);  // so the step shows the force alone
  // A slow approach, so that even the weakest throw leaves the player flying back.
  player().speed = 2.0f;
  RunAtWestDrum();
  Play();
  testing_support::VelocityProbe& probe = AddVelocityProbe();
  ASSERT_TRUE(UntilPushed());
  EXPECT_EQ(Events("pushback").size(), 1u);
  // The west drum faces +x; its zone sends it back along -x at speed × 1.4.
  const Vec3 recoil = Drum("drum-west").velocity();
  EXPECT_NEAR(recoil.x, -c.speed * 1.4f, 1e-4f);
  EXPECT_NEAR(recoil.z, 0.0f, 1e-4f);
  EXPECT_FALSE(player().frontPaint->object().activeSelf());
  EXPECT_TRUE(player().backPaint->object().activeSelf());

  const std::size_t pushedAt = probe.seen.size();
  ASSERT_TRUE(host().RunUntil([&] { return probe.seen.size() >= pushedAt + 2; }, 10));
  // The player faces -x, so straight back is +x: a force of speed × 100 for one 0.02 s step.
  const float change = probe.seen[pushedAt + 1].x - probe.seen[pushedAt].x;
  EXPECT_NEAR(change, c.speed * 100.0f * 0.02f / c.mass, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Strengths, PushBackThrowTest,
                         ::testing::Values(ThrowCase{8.0f, 1.0f}, ThrowCase{8.0f, 2.0f}, ThrowCase{4.0f, 1.0f}));

TEST_F(PushBackTest, WhileThrownTheSpraysSwingForwardAndWhenSlowTheyReturnAndTheFrontDecalPaints) {
  StartHeld();
  Frames(1);
  NeutralTrail();
  RunAtWestDrum();
  Play();
  ASSERT_TRUE(UntilPushed());
  Frames(1);
  const platform::Transform& left = player().leftSplash->object().transform();
  const platform::Transform& right = player().rightSplash->object().transform();
  const auto near = [](platform::Quat a, platform::Quat b) { return std::abs(glm::dot(a, b)) > 0.99999f; };
  EXPECT_TRUE(near(left.localRotation, platform::EulerDegrees(-160, 160, -90)));
  EXPECT_TRUE(near(right.localRotation, platform::EulerDegrees(-160, -160, -90)));
  // The match ending meanwhile does not stop the push from ending.
  screens().SetGameState(GameState::Lose);
  ASSERT_TRUE(host().RunUntil([&] { return !player().isPushed; }, 300));
  const Vec3 v = player().rb->velocity();
  EXPECT_LE(glm::dot(v, v), 1.0f + 1e-4f);
  EXPECT_TRUE(player().frontPaint->object().activeSelf());
  EXPECT_FALSE(player().backPaint->object().activeSelf());
  EXPECT_TRUE(near(left.localRotation, platform::EulerDegrees(-160, 30, -90)));
  EXPECT_TRUE(near(right.localRotation, platform::EulerDegrees(-160, -30, -90)));
}

struct NoPushCase {
  std::string name;
  bool play;
  bool dead;
  bool pushed;
  const char* touched;  // the object whose collider the player touches
};

class NoPushTest : public PushBackTest, public ::testing::WithParamInterface<NoPushCase> {};

// A touch reported to the player's push-back as the physics would report it.
TEST_P(NoPushTest, ATouchThatDoesNotCountThrowsNothingAndTheDrumStaysPut) {
  const NoPushCase& c = GetParam();
  StartHeld();
  Frames(1);
  PlacePlayer(0.0f, -4.0f, 90.0f);  // clear of every zone: only the test reports a touch
  player().speed = 0.0f;
  if (c.play) Play();
  Frames(1);
  player().isDead = c.dead;
  player().isPushed = c.pushed;
  platform::Collider& other =
      *host().engine().Find(c.touched)->GetComponent<platform::Collider>();
  testing_support::VelocityProbe& probe = AddVelocityProbe();
  Push().OnTriggerBegin(other);
  EXPECT_EQ(player().isPushed, c.pushed);
  EXPECT_TRUE(Events("pushback").empty());
  EXPECT_EQ(Drum("drum-east").velocity(), Vec3(0.0f)) << "no recoil";
  EXPECT_TRUE(player().frontPaint->object().activeSelf());
  EXPECT_FALSE(player().backPaint->object().activeSelf());
  Frames(3);
  ASSERT_GE(probe.seen.size(), 2u);
  for (const Vec3 v : probe.seen) EXPECT_LT(std::abs(v.x), 0.5f) << "no throw";
}

INSTANTIATE_TEST_SUITE_P(
    Guards, NoPushTest,
    ::testing::Values(NoPushCase{"BeforePlay", false, false, false, "drum-east-zone"},
                      NoPushCase{"WhenThePlayerIsDown", true, true, false, "drum-east-zone"},
                      NoPushCase{"WhileAlreadyPushed", true, false, true, "drum-east-zone"},
                      NoPushCase{"TheDrumItselfIsNoZone", true, false, false, "drum-east"}),
    [](const ::testing::TestParamInfo<NoPushCase>& info) { return info.param.name; });

TEST_F(PushBackTest, ADiverIsPushedAllTheSameAndStaysSubmergedWithTheBackDecalOn) {
  StartHeld();
  Frames(1);
  RunAtWestDrum();
  Play();
  Frames(1);
  // The player's own paint all along its way to the drum and back.
  for (float x = -10.0f; x <= -5.0f; x += 0.1f) PaintUnder({x, 0.0f, 0.0f}, OwnColor());
  Frames(2);
  ASSERT_TRUE(player().isDiving);
  ASSERT_TRUE(UntilPushed());
  Frames(2);
  EXPECT_TRUE(player().isDiving);
  EXPECT_TRUE(player().backPaint->object().activeSelf());
  EXPECT_FALSE(player().frontPaint->object().activeSelf());
}

}  // namespace
