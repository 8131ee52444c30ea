// Splashes on the arena floor: the player's feet throw them up while it runs in play, each
// touch its own, spraying up out of the floor, each gone when the content's splash life is
// over; other touches, other times and a push throw none.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "arena/ground.h"
#include "match/object_names.h"
#include "platform/fx/particle_system.h"
#include "platform/physics/collider.h"
#include "scene/content.h"
#include "support/floor_fixture.h"
#include "support/player_fixture.h"

namespace {

using game::GameState;
using platform::Object;
using platform::Vec3;
using testing_support::PlayerTest;

class GroundTest : public PlayerTest {
 protected:
  game::Ground& Floor() { return *host().engine().Find(game::names::kFloor)->GetComponent<game::Ground>(); }
  // Searches under the player first and then the whole scene, so one helper serves both a foot and
  // a wall. The name must exist in one of the two and carry a collider.
  platform::Collider& ColliderOf(const char* name) {
    Object* o = player().object().FindChild(name);
    if (!o) o = host().engine().Find(name);
    return *o->GetComponent<platform::Collider>();
  }
  // The splash copies alive now, in creation order.
  std::vector<Object*> Splashes() {
    // Parentless objects only, so a child inside a copy is not counted as a splash of its own, and
    // objects already marked destroyed are left out. The pointers are borrowed from the engine and
    // may dangle once frames run.
    std::vector<Object*> out;
    for (const auto& o : host().engine().objects())
      if (o->name() == "splash" && !o->parent() && !o->IsDestroyed()) out.push_back(o.get());
    return out;
  }
  // The copies made since `before` was taken.
  std::vector<Object*> MadeSince(const std::vector<Object*>& before) {
    // Compares addresses, so no frame should run between taking `before` and this call: a freed
    // splash's address could be given to a new one.
    std::vector<Object*> out;
    for (Object* o : Splashes())
      if (std::find(before.begin(), before.end(), o) == before.end()) out.push_back(o);
    return out;
  }
  // Goes by serial and not by pointer, because the caller asks about a copy that may already have
  // been freed.
  bool Alive(std::uint64_t serial) {
    for (Object* o : Splashes())
      if (o->serial() == serial) return true;
    return false;
  }
};

TEST_F(GroundTest, ARunningPlayersFeetThrowUpASplashAtEachTouchOfTheFloor) {
  StartHeld();
  Frames(1);
  PlacePlayer(0.0f, -12.0f, 0.0f);
  Play();
  Seconds(1.5);
  const auto splashes = Events("splash");
  ASSERT_GE(splashes.size(), 4u) << "both feet, several strides";
  const std::vector<Object*> copies = Splashes();
  EXPECT_FALSE(copies.empty());
  // There may be fewer copies than events, since a splash can end its life within the 1.5 seconds
  // while its event stays in the list.
  EXPECT_LE(copies.size(), splashes.size());
  const Vec3 at = player().object().transform().Position();
  for (Object* copy : copies) {
    const platform::Transform& t = copy->transform();
    EXPECT_EQ(t.Rotation(), platform::IdentityRotation()) << "no rotation";
    EXPECT_NEAR(t.Position().x, at.x, 1.0f);
    // Bounded on one side only: the player runs towards larger z, so older splashes lie ever
    // further behind it.
    EXPECT_LT(t.Position().z, at.z + 1.0f) << "where the feet were";
    EXPECT_LT(std::abs(t.Position().y), 0.3f) << "on the floor";
  }
  // Once the match is over the feet touch the floor all the same, but nothing splashes.
  screens().SetGameState(GameState::Lose);
  // Counted after the state changes, so splashes from play are not held against the second that
  // follows. Events are compared and not copies, as copies from play may still be expiring.
  const std::size_t before = Events("splash").size();
  Seconds(1.0);
  EXPECT_EQ(Events("splash").size(), before);
}

struct LifeCase {
  const char* name;
  std::optional<float> splashLife;  // written into scene.json; unset: the game's own content
};

class SplashLifeTest : public GroundTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(SplashLifeTest, ASplashLivesAsLongAsTheContentSays) {
  const LifeCase& c = GetParam();
  // Declared outside the branch so the edited content folder lasts for the whole test.
  const testing_support::TempDir content;
  if (c.splashLife) {
    StartHeldIn(testing_support::EditedScene(content, [&](nlohmann::json& scene) {
      scene["arena"]["splashLife"] = *c.splashLife;
    }));
  } else {
    StartHeld();
  }
  // Read back from the host, so the case without an edit follows whatever the game's content says;
  // for the others the assertion below proves that the edit was loaded.
  const float life = host().content().arena.splashLife;
  if (c.splashLife) {
    ASSERT_EQ(life, *c.splashLife);
  }
  Frames(1);
  Play();
  Frames(1);
  const std::vector<Object*> before = Splashes();
  // Calls the trigger directly instead of waiting for a stride, so the splash is born at exactly
  // the clock time read into `born`.
  Floor().OnTriggerBegin(ColliderOf("leftFoot"));
  const std::vector<Object*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  const std::uint64_t serial = made[0]->serial();
  const double born = host().engine().time().now;
  int aliveFrames = 0;
  // Runs a little past the end so that both branches are reached. With a life of 0.3 at 60 fps,
  // frames 1 to 17 must find the splash alive, and frame 18, at age 0.3, must find it gone.
  while (host().engine().time().now < born + life + 0.05) {
    Frames(1);
    const double age = host().engine().time().now - born;
    // The small margin absorbs rounding: the clock is a double summed over frames and the life is
    // a float.
    if (age < life - 1e-6) {
      EXPECT_TRUE(Alive(serial)) << "at " << age << " s";
      ++aliveFrames;
    } else {
      EXPECT_FALSE(Alive(serial)) << "at " << age << " s";
    }
  }
  // Without this a life too short for a single frame would pass with the living splash never
  // checked.
  EXPECT_GT(aliveFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Lives, SplashLifeTest,
                         ::testing::Values(LifeCase{"TheGamesOwn", std::nullopt}, LifeCase{"Short", 0.3f},
                                           LifeCase{"Long", 1.5f}),
                         [](const ::testing::TestParamInfo<LifeCase>& info) { return std::string(info.param.name); });

TEST_F(GroundTest, ASplashSpraysUpAndOutOfTheFloor) {
  StartHeld();
  Frames(1);
  Play();
  Frames(1);
  const std::vector<Object*> before = Splashes();
  Floor().OnTriggerBegin(ColliderOf("leftFoot"));
  const std::vector<Object*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  const Vec3 foot = made[0]->transform().Position();
  const platform::ParticleSystem* spray = nullptr;
  // The copy itself is not searched: the spray is the first particle system found among its direct
  // children.
  for (const Object* child : made[0]->children())
    if (!spray) spray = child->GetComponent<platform::ParticleSystem>();
  ASSERT_NE(spray, nullptr);
  Frames(6);  // a tenth of a second
  ASSERT_FALSE(spray->particles().empty());
  float spreadOut = 0.0f;
  for (const platform::Particle& p : spray->particles()) {
    EXPECT_GT(p.position.y, foot.y + 0.01f) << "risen from the foot";
    // Keeps the widest horizontal distance, since a single particle may rise almost straight up;
    // one that travels outwards is enough.
    spreadOut = std::max(spreadOut, std::hypot(p.position.x - foot.x, p.position.z - foot.z));
  }
  EXPECT_GT(spreadOut, 0.02f) << "and out from the foot";
}

TEST_F(GroundTest, TwoTouchesTogetherMakeTwoSplashesEachAtItsFoot) {
  StartHeld();
  Frames(1);
  Play();
  Frames(1);
  const std::vector<Object*> before = Splashes();
  // A count taken beforehand, because running frames in play may already have reported splashes.
  const std::size_t reported = Events("splash").size();
  Floor().OnTriggerBegin(ColliderOf("leftFoot"));
  Floor().OnTriggerBegin(ColliderOf("rightFoot"));
  const std::vector<Object*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(Events("splash").size(), reported + 2);
  // Copies come in creation order, so the first belongs to the left foot. The positions can be
  // compared exactly because no frame has run since the touches and the feet have not moved.
  EXPECT_EQ(made[0]->transform().Position(), player().object().FindChild("leftFoot")->transform().Position());
  EXPECT_EQ(made[1]->transform().Position(), player().object().FindChild("rightFoot")->transform().Position());
}

struct NoSplashCase {
  std::string name;
  bool play;
  bool pushed;
  const char* touched;
};

class NoSplashTest : public GroundTest, public ::testing::WithParamInterface<NoSplashCase> {};

TEST_P(NoSplashTest, ATouchThatDoesNotCountMakesNoSplash) {
  const NoSplashCase& c = GetParam();
  StartHeld();
  Frames(1);
  if (c.play) Play();
  Frames(1);
  // Set after the last frame and just before the touch, so no update can change it in between.
  player().isPushed = c.pushed;
  const std::vector<Object*> before = Splashes();
  const std::size_t reported = Events("splash").size();
  Floor().OnTriggerBegin(ColliderOf(c.touched));
  EXPECT_TRUE(MadeSince(before).empty());
  EXPECT_EQ(Events("splash").size(), reported);
}

// Each case spoils one condition and keeps the others good: a foot before play, a foot during a
// push, then three colliders that are not feet, two named for the player's body and one for a
// wall.
INSTANTIATE_TEST_SUITE_P(Guards, NoSplashTest,
                         ::testing::Values(NoSplashCase{"BeforePlay", false, false, "leftFoot"},
                                           NoSplashCase{"WhilePushed", true, true, "leftFoot"},
                                           NoSplashCase{"ThePlayersFront", true, false, "frontTrigger"},
                                           NoSplashCase{"ALeg", true, false, "leftLeg"},
                                           NoSplashCase{"AWall", true, false, "wall-north"}),
                         [](const ::testing::TestParamInfo<NoSplashCase>& info) { return info.param.name; });

}  // namespace
