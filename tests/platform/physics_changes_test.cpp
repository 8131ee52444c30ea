// The physics world keeps what did not change from one step or query to the next: world poses,
// which body a collider belongs to, which colliders take part. Every change a game can make
// between two queries must reach the very next one, or a rival would see a player who has gone.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"

namespace {

using platform::Body;
using platform::BoxCollider;
using platform::Collider;
using platform::Component;
using platform::Engine;
using platform::Object;
using platform::SphereCollider;
using platform::Vec3;

constexpr int kCrates = 9;
constexpr std::uint32_t kCrateMask = 1u << kCrates;

// A crate on a holder at the origin, an empty shelf at x = 10, a ball on another layer beside
// it, and a floor below them all.
struct Store {
  Engine engine;
  Object* holder = nullptr;
  Object* crate = nullptr;
  Object* shelf = nullptr;
  Object* stray = nullptr;
  BoxCollider* box = nullptr;

  Store() {
    engine.SetSceneBuilder([this](Engine& e, int) {
      Object& floor = e.CreateObject("floor");
      floor.transform().localPosition = Vec3(0.0f, -1.0f, 0.0f);
      floor.AddComponent<BoxCollider>(Vec3(40.0f, 1.0f, 40.0f));
      holder = &e.CreateObject("holder");
      crate = &e.CreateObject("crate", holder);
      crate->SetLayer(kCrates);
      crate->transform().localPosition = Vec3(0.0f, 0.5f, 0.0f);
      box = &crate->AddComponent<BoxCollider>(Vec3(1.0f));
      shelf = &e.CreateObject("shelf");
      shelf->transform().localPosition = Vec3(10.0f, 0.0f, 0.0f);
      stray = &e.CreateObject("stray");
      stray->transform().localPosition = Vec3(10.0f, 0.5f, 5.0f);
      stray->AddComponent<SphereCollider>(0.3f);
    });
    engine.LoadSceneNow(0);
  }

  bool CrateAt(Vec3 at, float radius = 0.2f) {
    return engine.physics().CheckSphere(at, radius, kCrateMask);
  }
};

const Vec3 kHome(0.0f, 0.5f, 0.0f);
const Vec3 kOnShelf(10.0f, 0.5f, 0.0f);
const Vec3 kStray(10.0f, 0.5f, 5.0f);

struct Change {
  const char* name;
  std::function<void(Store&)> make;
  // Where a crate is looked for, and whether one is there at once and after the next frame.
  Vec3 probe;
  bool atOnce;
  bool afterAFrame;
  friend void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }
};

const Change kChanges[] = {
    {"the holder deactivated", [](Store& s) { s.holder->SetActive(false); }, kHome, false, false},
    {"the crate deactivated", [](Store& s) { s.crate->SetActive(false); }, kHome, false, false},
    {"the collider disabled", [](Store& s) { s.box->SetEnabled(false); }, kHome, false, false},
    {"the holder moved onto the shelf",
     [](Store& s) { s.holder->transform().localPosition = Vec3(10.0f, 0.0f, 0.0f); }, kOnShelf,
     true, true},
    {"the holder turned half round",
     [](Store& s) { s.holder->transform().localRotation = platform::EulerDegrees(0, 0, 180); },
     Vec3(0.0f, -0.5f, 0.0f), true, true},
    {"the crate handed to the shelf, keeping its local place",
     [](Store& s) { s.crate->SetParent(s.shelf, false); }, kOnShelf, true, true},
    {"the crate handed to a deactivated shelf",
     [](Store& s) {
       s.shelf->SetActive(false);
       s.crate->SetParent(s.shelf, false);
     },
     kOnShelf, false, false},
    {"the collider's centre moved",
     [](Store& s) { s.box->centre = Vec3(10.0f, 0.0f, 0.0f); }, kOnShelf, true, true},
    {"the crate moved to another layer", [](Store& s) { s.crate->SetLayer(0); }, kHome, false,
     false},
    {"the stray ball moved onto the crates' layer", [](Store& s) { s.stray->SetLayer(kCrates); },
     kStray, true, true},
    {"a second collider added on the shelf",
     [](Store& s) {
       s.shelf->SetLayer(kCrates);
       s.shelf->AddComponent<SphereCollider>(0.3f, Vec3(0.0f, 0.5f, 0.0f));
     },
     kOnShelf, true, true},
    {"the crate destroyed (at the end of the frame)",
     [](Store& s) { s.engine.Destroy(*s.crate); }, kHome, true, false},
    // The volume is read at every physics step.
    {"the box grown", [](Store& s) { s.box->size = Vec3(4.0f); }, Vec3(1.5f, 0.5f, 0.0f), false,
     true},
    {"the holder scaled up",
     [](Store& s) { s.holder->transform().localScale = Vec3(4.0f); }, Vec3(1.5f, 2.0f, 0.0f),
     false, true},
};

class PhysicsChange : public testing::TestWithParam<Change> {};

TEST_P(PhysicsChange, ReachesTheNextQuery) {
  Store store;
  // A step and a query first, so that everything is remembered before the change.
  store.engine.RunFrame(0.02f);
  ASSERT_TRUE(store.CrateAt(kHome));
  ASSERT_FALSE(store.CrateAt(kOnShelf));
  GetParam().make(store);
  EXPECT_EQ(store.CrateAt(GetParam().probe), GetParam().atOnce) << "between steps";
  store.engine.RunFrame(0.02f);
  EXPECT_EQ(store.CrateAt(GetParam().probe), GetParam().afterAFrame) << "after a frame";
}

INSTANTIATE_TEST_SUITE_P(, PhysicsChange, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A planner holding the scene still takes it over once; what the engine sees change still
// reaches its queries, and once the hold ends every query takes the scene over again.
TEST(PhysicsChanges, QueriesOfAStillSceneStillSeeActivityAndEveryMoveAfterwards) {
  Store store;
  auto& physics = store.engine.physics();
  store.engine.RunFrame(0.02f);
  {
    const platform::PhysicsWorld::StillQueries still(physics);
    EXPECT_TRUE(store.CrateAt(kHome));
    EXPECT_FALSE(store.CrateAt(kOnShelf));
    store.holder->SetActive(false);
    EXPECT_FALSE(store.CrateAt(kHome)) << "deactivated while held";
    store.holder->SetActive(true);
    EXPECT_TRUE(store.CrateAt(kHome));
    store.stray->SetLayer(kCrates);
    EXPECT_TRUE(store.CrateAt(kStray)) << "moved to the layer while held";
  }
  store.holder->transform().localPosition = Vec3(10.0f, 0.0f, 0.0f);
  EXPECT_TRUE(store.CrateAt(kOnShelf)) << "moved after the hold";
  {
    const platform::PhysicsWorld::StillQueries still(physics);
    EXPECT_TRUE(store.CrateAt(kOnShelf));
    store.engine.RunFrame(0.02f);
    store.holder->transform().localPosition = Vec3(0.0f);
    {
      const platform::PhysicsWorld::StillQueries inner(physics);
      EXPECT_TRUE(store.CrateAt(kHome)) << "a step in between: the next query takes it over";
    }
  }
}

// A ball resting on a crate: what happens to the crate reaches the very next step.
struct Rest {
  Store store;
  Object* ball = nullptr;
  Rest() {
    ball = &store.engine.CreateObject("ball");
    ball->transform().localPosition = Vec3(0.0f, 1.3f, 0.0f);
    ball->AddComponent<Body>();
    ball->AddComponent<SphereCollider>(0.3f);
    for (int i = 0; i < 50; ++i) store.engine.RunFrame(0.02f);
  }
  float BallHeight() const { return ball->transform().Position().y; }
};

TEST(PhysicsChanges, ABallRestsOnTheCrateUntilTheCrateIsGone) {
  Rest rest;
  EXPECT_NEAR(rest.BallHeight(), 1.3f, 0.05f);
  rest.store.holder->SetActive(false);
  for (int i = 0; i < 20; ++i) rest.store.engine.RunFrame(0.02f);
  EXPECT_LT(rest.BallHeight(), 0.9f) << "falls through where the crate was";
  rest.store.holder->SetActive(true);
  EXPECT_TRUE(rest.store.CrateAt(kHome)) << "the crate is back at once";
}

TEST(PhysicsChanges, ABallOnACrateThatIsCarriedAwayFalls) {
  Rest rest;
  rest.store.crate->SetParent(rest.store.shelf, false);
  for (int i = 0; i < 20; ++i) rest.store.engine.RunFrame(0.02f);
  EXPECT_LT(rest.BallHeight(), 0.9f);
  EXPECT_TRUE(rest.store.CrateAt(kOnShelf));
}

// Two listeners of contact reports that count what they hear.
class Counter : public Component {
 public:
  void OnTriggerBegin(Collider&) override { ++begun; }
  int begun = 0;
};

TEST(PhysicsChanges, ATriggerLeftInactiveHearsNothingAndHearsAgainOnceBack) {
  Store store;
  Object& zone = store.engine.CreateObject("zone", store.holder);
  auto& trigger = zone.AddComponent<BoxCollider>(Vec3(1.0f));
  trigger.SetTrigger(true);
  zone.transform().localPosition = Vec3(0.0f, 0.5f, 0.0f);
  Counter& heard = zone.AddComponent<Counter>();
  Object& visitor = store.engine.CreateObject("visitor");
  visitor.transform().localPosition = Vec3(5.0f, 0.5f, 0.0f);
  visitor.AddComponent<Body>(Body::Settings{.kinematic = true});
  visitor.AddComponent<SphereCollider>(0.3f);
  store.engine.RunFrame(0.02f);
  ASSERT_EQ(heard.begun, 0);

  zone.SetActive(false);
  visitor.transform().localPosition = Vec3(0.0f, 0.5f, 0.0f);
  store.engine.RunFrame(0.02f);
  EXPECT_EQ(heard.begun, 0) << "an inactive trigger hears nothing";
  zone.SetActive(true);
  store.engine.RunFrame(0.02f);
  EXPECT_EQ(heard.begun, 1) << "back, it hears the visitor already inside";
}

}  // namespace
