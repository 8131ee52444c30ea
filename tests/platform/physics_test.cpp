// Trigger-begin reports: who hears them, in which order, and when a contact begins again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"

namespace {

using platform::Body;
using platform::BoxCollider;
using platform::CapsuleCollider;
using platform::Collider;
using platform::Component;
using platform::Engine;
using platform::Object;
using platform::SphereCollider;
using platform::Vec3;

// The tests count one frame of this length as one physics step.
constexpr float kStep = 0.02f;
const Vec3 kFarAway{0.0f, 0.0f, 50.0f};

using Log = std::vector<std::string>;

// Writes "receiver<other" for every report its object hears.
class Listener : public Component {
 public:
  // The log is held by reference, so several listeners write to one list and the order of its
  // entries is the order in which the reports were delivered.
  explicit Listener(Log& log) : log_(log) {}
  void OnTriggerBegin(Collider& other) override {
    log_.push_back(object().name() + "<" + other.object().name());
  }

 private:
  Log& log_;
};

// Two objects: `fixed` stays at the origin, `mover` sits on a kinematic body far away and is
// walked into and out of contact by its transform.
struct PairScene {
  Engine engine;
  Log log;
  Object* fixed = nullptr;
  Object* mover = nullptr;
  Collider* fixedCollider = nullptr;
  Collider* moverCollider = nullptr;

  // The defaults give a trigger and a solid, both on layer 0, with the fixed object created first.
  // A test names just the options it changes.
  struct Options {
    bool fixedIsTrigger = true;
    bool moverIsTrigger = false;
    bool moverFirst = false;
    int fixedLayer = 0;
    int moverLayer = 0;
  };

  explicit PairScene(Options o) {
    // The options are captured by copy because the engine stores the builder, while the
    // constructor's parameter ends with the constructor.
    engine.SetSceneBuilder([this, o](Engine& e, int) {
      auto makeFixed = [&] {
        fixed = &e.CreateObject("Fixed");
        fixed->SetLayer(o.fixedLayer);
        fixedCollider = &fixed->AddComponent<BoxCollider>(Vec3(2.0f));
        fixedCollider->SetTrigger(o.fixedIsTrigger);
        fixed->AddComponent<Listener>(log);
      };
      auto makeMover = [&] {
        mover = &e.CreateObject("Mover");
        mover->SetLayer(o.moverLayer);
        mover->transform().localPosition = kFarAway;
        // One side needs a body: two colliders without one are static and never report each other.
        // Being kinematic, the mover goes where its transform is set and does not fall.
        mover->AddComponent<Body>(Body::Settings{.kinematic = true});
        moverCollider = &mover->AddComponent<SphereCollider>(0.5f);
        moverCollider->SetTrigger(o.moverIsTrigger);
        mover->AddComponent<Listener>(log);
      };
      // Creation order is an option because it decides who hears first when both sides are
      // triggers.
      if (o.moverFirst) {
        makeMover();
        makeFixed();
      } else {
        makeFixed();
        makeMover();
      }
    });
    engine.LoadSceneNow(0);
  }

  // The sphere then covers z 0..1, inside the box's -1..1. Moving only changes the transform; the
  // contact is found by the next step, so a test calls Steps afterwards.
  void MoveIn() { mover->transform().SetPosition(Vec3(0.0f, 0.0f, 0.5f)); }
  void MoveOut() { mover->transform().SetPosition(kFarAway); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
  }
};

TEST(PhysicsTriggers, AContactBeginsOnceWhileTheTwoStayTogether) {
  PairScene s({});
  s.Steps(3);
  EXPECT_TRUE(s.log.empty());
  s.MoveIn();
  s.Steps(1);
  // One contact makes two entries, one for each side. The log is therefore counted in twos in the
  // tests below.
  EXPECT_EQ(s.log, (Log{"Fixed<Mover", "Mover<Fixed"}));
  s.Steps(20);
  EXPECT_EQ(s.log.size(), 2u);
}

TEST(PhysicsTriggers, AContactBeginsAgainOnlyAfterOneStepApart) {
  PairScene s({});
  s.MoveIn();
  s.Steps(1);
  ASSERT_EQ(s.log.size(), 2u);
  // Out and back within one frame: the step never saw them apart.
  s.MoveOut();
  s.MoveIn();
  s.Steps(1);
  EXPECT_EQ(s.log.size(), 2u);
  s.MoveOut();
  s.Steps(1);
  // Parting is not reported; it only makes the next meeting count as a new contact.
  EXPECT_EQ(s.log.size(), 2u);
  s.MoveIn();
  s.Steps(1);
  EXPECT_EQ(s.log, (Log{"Fixed<Mover", "Mover<Fixed", "Fixed<Mover", "Mover<Fixed"}));
}

struct OrderCase {
  const char* name;
  PairScene::Options options;
  Log expected;
};

class PhysicsTriggerOrder : public testing::TestWithParam<OrderCase> {};

// The trigger's side comes first whatever the creation order. Creation order settles it just when
// both sides are triggers.
TEST_P(PhysicsTriggerOrder, TheTriggerSideHearsFirstThenTheSideCreatedFirst) {
  PairScene s(GetParam().options);
  s.MoveIn();
  s.Steps(1);
  EXPECT_EQ(s.log, GetParam().expected);
}

// In FixedTriggerCreatedLast the mover is older, yet Fixed hears first as the only trigger. With
// two triggers, moverFirst swaps the two entries. Two solids may touch, but without a trigger
// there is no report.
INSTANTIATE_TEST_SUITE_P(
    , PhysicsTriggerOrder,
    testing::Values(
        OrderCase{"FixedTriggerMoverSolid", {.fixedIsTrigger = true}, {"Fixed<Mover", "Mover<Fixed"}},
        OrderCase{"FixedTriggerCreatedLast",
                  {.fixedIsTrigger = true, .moverFirst = true},
                  {"Fixed<Mover", "Mover<Fixed"}},
        OrderCase{"MoverTriggerFixedSolid",
                  {.fixedIsTrigger = false, .moverIsTrigger = true},
                  {"Mover<Fixed", "Fixed<Mover"}},
        OrderCase{"BothTriggersFixedCreatedFirst",
                  {.fixedIsTrigger = true, .moverIsTrigger = true},
                  {"Fixed<Mover", "Mover<Fixed"}},
        OrderCase{"BothTriggersMoverCreatedFirst",
                  {.fixedIsTrigger = true, .moverIsTrigger = true, .moverFirst = true},
                  {"Mover<Fixed", "Fixed<Mover"}},
        OrderCase{"TwoSolidsReportNothing", {.fixedIsTrigger = false}, {}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

struct LayerCase {
  const char* name;
  int fixedLayer;
  int moverLayer;
  // Pairs of layers that are set not to collide before the two objects are brought together.
  std::vector<std::pair<int, int>> apart;
  bool reported;
};

class PhysicsLayerMatrix : public testing::TestWithParam<LayerCase> {};

TEST_P(PhysicsLayerMatrix, OnlyLayersThatCollideMakeContacts) {
  const LayerCase& c = GetParam();
  PairScene s({.fixedLayer = c.fixedLayer, .moverLayer = c.moverLayer});
  // Set after the scene is loaded but before the first step, so the matrix is in place when the
  // pair first meets.
  for (auto [a, b] : c.apart) s.engine.physics().SetLayersCollide(a, b, false);
  s.MoveIn();
  s.Steps(2);
  EXPECT_EQ(!s.log.empty(), c.reported);
}

// APairTurnedOff names the layers as 7, 6 while the objects are on 6 and 7, so it also checks that
// the order of a pair does not matter. The pairs 6-8 and 7-7 leave 6-7 alone.
INSTANTIATE_TEST_SUITE_P(
    , PhysicsLayerMatrix,
    testing::Values(LayerCase{"EveryLayerCollidesByDefault", 6, 7, {}, true},
                    LayerCase{"APairTurnedOff", 6, 7, {{7, 6}}, false},
                    LayerCase{"AnotherPairTurnedOff", 6, 7, {{6, 8}, {7, 7}}, true},
                    LayerCase{"ALayerApartFromItself", 11, 11, {{11, 11}}, false}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(PhysicsLayers, TheMatrixIsSymmetricAndStartsAllTrue) {
  Engine engine;
  auto& physics = engine.physics();
  // Layers run from 0 to 31; this takes both ends, and 32 below is the first number that throws.
  EXPECT_TRUE(physics.LayersCollide(0, 31));
  physics.SetLayersCollide(3, 9, false);
  EXPECT_FALSE(physics.LayersCollide(9, 3));
  EXPECT_TRUE(physics.LayersCollide(3, 3));
  EXPECT_THROW(physics.SetLayersCollide(32, 0, false), std::out_of_range);
}

TEST(PhysicsTriggers, ALayerChangeAtRunTimeEndsAndRestartsTheContact) {
  PairScene s({.fixedLayer = 6, .moverLayer = 7});
  // Layer 0 is the one the mover changes to later. Turning off 6-0 makes that change part the two
  // without either of them moving.
  s.engine.physics().SetLayersCollide(6, 0, false);
  s.MoveIn();
  s.Steps(1);
  ASSERT_EQ(s.log.size(), 2u);
  s.mover->SetLayer(0);
  s.Steps(2);
  s.mover->SetLayer(7);
  s.Steps(1);
  // Two entries from the first contact and two from the one that begins when the mover is back on
  // layer 7.
  EXPECT_EQ(s.log.size(), 4u);
}

TEST(PhysicsTriggers, AnInactiveObjectTakesNoPartUntilItIsActiveAgain) {
  PairScene s({});
  s.fixed->SetActive(false);
  s.MoveIn();
  s.Steps(3);
  EXPECT_TRUE(s.log.empty());
  // Nothing moves here. The overlap has been there for three steps, yet the contact begins with
  // the first step in which both objects are active.
  s.fixed->SetActive(true);
  s.Steps(1);
  EXPECT_EQ(s.log, (Log{"Fixed<Mover", "Mover<Fixed"}));
}

TEST(PhysicsTriggers, ADisabledColliderTakesNoPart) {
  PairScene s({});
  s.fixedCollider->SetEnabled(false);
  s.MoveIn();
  s.Steps(3);
  EXPECT_TRUE(s.log.empty());
}

TEST(PhysicsTriggers, ADestroyedColliderReportsNothingFurther) {
  PairScene s({});
  s.MoveIn();
  s.Steps(1);
  ASSERT_EQ(s.log.size(), 2u);
  // Only the collider goes; the object and its listener stay. The mover then leaves and returns,
  // which would start a new contact if the collider were still taking part.
  s.engine.DestroyComponent(*s.fixedCollider);
  s.MoveOut();
  s.Steps(1);
  s.MoveIn();
  s.Steps(5);
  EXPECT_EQ(s.log.size(), 2u);
  EXPECT_EQ(s.fixed->GetComponent<Collider>(), nullptr);
}

// Destroys its own object's trigger at the first report, as the game does with a front trigger.
class SelfDestroyer : public Component {
 public:
  explicit SelfDestroyer(int& heard) : heard_(heard) {}
  void OnTriggerBegin(Collider&) override {
    ++heard_;
    // Looks the collider up at the time of the report, so the object must still have one when this
    // runs. That holds as long as a destroyed collider causes no second report.
    engine().DestroyComponent(*object().GetComponent<Collider>());
  }

 private:
  int& heard_;
};

TEST(PhysicsTriggers, AHandlerThatDestroysItsColliderEndsItsReports) {
  PairScene s({});
  int heard = 0;
  // Added after the listener on the same object, which is why the log still gets its own entry for
  // this contact.
  s.fixed->AddComponent<SelfDestroyer>(heard);
  // Three full rounds in and out would give three contacts if the trigger lived on. The count
  // stays at 1.
  for (int i = 0; i < 3; ++i) {
    s.MoveIn();
    s.Steps(1);
    s.MoveOut();
    s.Steps(1);
  }
  EXPECT_EQ(heard, 1);
  // The mover still hears its side of the first contact, although the handler on the other side
  // destroyed the collider during that report.
  EXPECT_EQ(s.log, (Log{"Fixed<Mover", "Mover<Fixed"}));
}

// Disables another component the first time it hears anything.
class Silencer : public Component {
 public:
  // Refers to the caller's pointer rather than copying it, because the target is created after
  // this component. The pointer is read when a report arrives and may still be null until then.
  explicit Silencer(Component*& target) : target_(target) {}
  void OnTriggerBegin(Collider&) override {
    if (target_) target_->SetEnabled(false);
  }

 private:
  Component*& target_;
};

TEST(PhysicsTriggers, AHandlerEarlierInTheStepCanSilenceALaterListener) {
  Engine engine;
  Log log;
  Component* victim = nullptr;
  Object* zone = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    zone = &e.CreateObject("Zone");
    // The box reaches from -2 to 2, so the spheres placed at x -1 and 1 are both inside it and
    // both contacts begin in the same step.
    zone->AddComponent<BoxCollider>(Vec3(4.0f)).SetTrigger(true);
    zone->AddComponent<Silencer>(victim);
    for (const char* name : {"A", "B"}) {
      Object& o = e.CreateObject(name);
      o.transform().localPosition = kFarAway;
      o.AddComponent<Body>(Body::Settings{.kinematic = true});
      o.AddComponent<SphereCollider>(0.5f);
      Listener& l = o.AddComponent<Listener>(log);
      // B's listener becomes the target. The Silencer was added earlier and sees it through its
      // reference.
      if (std::string(name) == "B") victim = &l;
    }
  });
  engine.LoadSceneNow(0);
  engine.Find("A")->transform().SetPosition(Vec3(-1.0f, 0.0f, 0.0f));
  engine.Find("B")->transform().SetPosition(Vec3(1.0f, 0.0f, 0.0f));
  // The zone carries no Listener, so its own reports leave no entry. Of the possible entries
  // A<Zone and B<Zone only the first is written, because a disabled component hears nothing.
  engine.RunFrame(kStep);
  // Zone-A is reported first and its handler already disabled B's listener.
  EXPECT_EQ(log, (Log{"A<Zone"}));
}

// A rival: a kinematic body on the root, a solid torso and a front trigger on children.
struct RivalScene {
  Engine engine;
  Log log;
  Object* rival = nullptr;
  Object* torso = nullptr;
  Object* front = nullptr;
  Object* zone = nullptr;

  RivalScene() {
    engine.SetSceneBuilder([this](Engine& e, int) {
      zone = &e.CreateObject("Zone");
      zone->AddComponent<BoxCollider>(Vec3(1.0f)).SetTrigger(true);
      zone->AddComponent<Listener>(log);
      rival = &e.CreateObject("Rival");
      rival->transform().localPosition = kFarAway;
      // The only body in this scene. The torso and front colliders below the rival attach to it,
      // and its object hears their contacts as well.
      rival->AddComponent<Body>(Body::Settings{.kinematic = true});
      rival->AddComponent<Listener>(log);
      torso = &e.CreateObject("Torso", rival);
      torso->AddComponent<CapsuleCollider>(0.4f, 1.8f, 1);
      torso->AddComponent<Listener>(log);
      front = &e.CreateObject("Front", rival);
      // Overlapping the torso: colliders of one body never meet each other.
      front->transform().localPosition = Vec3(0.0f, 0.0f, 0.6f);
      front->AddComponent<BoxCollider>(Vec3(1.0f)).SetTrigger(true);
      front->AddComponent<Listener>(log);
    });
    engine.LoadSceneNow(0);
  }
};

TEST(PhysicsTriggers, TheBodysObjectHearsWhatItsChildCollidersMeet) {
  RivalScene s;
  // The zone meets the torso, a solid child of the rival's body; the front is past it.
  s.rival->transform().SetPosition(Vec3(0.0f, 0.0f, 0.7f));
  s.engine.RunFrame(kStep);
  // The trigger's side comes first, then the object of the collider that was met, then the object
  // that carries the body. With the rival at z 0.7 the torso starts at 0.3, inside the zone's edge
  // at 0.5, and the front at 0.8.
  EXPECT_EQ(s.log, (Log{"Zone<Torso", "Torso<Zone", "Rival<Zone"}));
  EXPECT_EQ(s.torso->GetComponent<Collider>()->attachedBody(), s.rival->GetComponent<Body>());
}

TEST(PhysicsTriggers, ATriggerOnAChildOfABodyReportsToTheBodysObjectToo) {
  RivalScene s;
  // The front trigger reaches the zone; the torso stays clear of it.
  s.rival->transform().SetPosition(Vec3(0.0f, 0.0f, -1.2f));
  s.engine.RunFrame(kStep);
  // Both are triggers here, so the zone is first as the older one. The front covers z -1.1..-0.1
  // and overlaps the zone, while the torso ends at -0.8, short of the zone's edge at -0.5.
  EXPECT_EQ(s.log, (Log{"Zone<Front", "Front<Zone", "Rival<Zone"}));
}

TEST(PhysicsTriggers, TheReportNamesWhichOfABodysCollidersWasMet) {
  RivalScene s;
  Object& shield = s.engine.CreateObject("Shield", s.rival);
  shield.transform().localPosition = Vec3(2.0f, 0.0f, 0.0f);
  shield.AddComponent<BoxCollider>(Vec3(0.5f));
  shield.AddComponent<Listener>(s.log);
  // Only the shield, the body's second solid collider, reaches the zone.
  s.rival->transform().SetPosition(Vec3(-2.0f, 0.0f, 3.0f));
  // Runs one step with the new shield 3 units away from the zone. Clearing the log afterwards
  // leaves just what the approach causes.
  s.engine.RunFrame(kStep);
  s.log.clear();
  // Puts the shield, 2 to the side of the rival, at the zone's centre. Torso and front stay near x
  // -2, clear of the zone's edge at -0.5.
  s.rival->transform().SetPosition(Vec3(-2.0f, 0.0f, 0.0f));
  s.engine.RunFrame(kStep);
  EXPECT_EQ(s.log, (Log{"Zone<Shield", "Shield<Zone", "Rival<Zone"}));
}

TEST(PhysicsTriggers, TwoTriggersOfOneBodyNeverMeetEachOther) {
  Engine engine;
  Log log;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& body = e.CreateObject("Body");
    body.AddComponent<Body>(Body::Settings{.kinematic = true});
    for (const char* name : {"Hand", "Brush"}) {
      Object& part = e.CreateObject(name, &body);
      // Both spheres sit at the body's origin and overlap completely, so only their shared body
      // keeps them from reporting each other.
      part.AddComponent<SphereCollider>(0.5f).SetTrigger(true);
      part.AddComponent<Listener>(log);
    }
  });
  engine.LoadSceneNow(0);
  for (int i = 0; i < 3; ++i) engine.RunFrame(kStep);
  EXPECT_TRUE(log.empty());
}

TEST(PhysicsTriggers, AStaticTriggerAndAStaticSolidNeverMeet) {
  Engine engine;
  Log log;
  engine.SetSceneBuilder([&](Engine& e, int) {
    // Neither object gets a Body, which makes both static. They overlap at the origin from the
    // start, so distance is not what keeps the log empty.
    Object& a = e.CreateObject("A");
    a.AddComponent<BoxCollider>(Vec3(2.0f)).SetTrigger(true);
    a.AddComponent<Listener>(log);
    Object& b = e.CreateObject("B");
    b.AddComponent<SphereCollider>(1.0f);
    b.AddComponent<Listener>(log);
  });
  engine.LoadSceneNow(0);
  for (int i = 0; i < 3; ++i) engine.RunFrame(kStep);
  EXPECT_TRUE(log.empty());
}

// Makes the other collider solid at its first contact, as a knock-out frees a ragdoll.
class Solidifier : public Component {
 public:
  // Changes the collider from inside the report, while the two already overlap. The following
  // steps then have to push them apart.
  void OnTriggerBegin(Collider& other) override { other.SetTrigger(false); }
};

struct FallCase {
  const char* name;
  bool solidOnContact;
  bool restsOnFloor;
};

class PhysicsTriggerMadeSolid : public testing::TestWithParam<FallCase> {};

TEST_P(PhysicsTriggerMadeSolid, PushesFromTheNextStepOn) {
  Engine engine;
  Object* ball = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& floor = e.CreateObject("Floor");
    floor.transform().localPosition = Vec3(0.0f, -0.5f, 0.0f);
    floor.AddComponent<BoxCollider>(Vec3(10.0f, 1.0f, 10.0f));
    // The handler sits on the floor, the solid side, and changes the ball, the trigger side. This
    // works because both sides hear of a contact.
    if (GetParam().solidOnContact) floor.AddComponent<Solidifier>();
    ball = &e.CreateObject("Ball");
    ball->transform().localPosition = Vec3(0.0f, 1.0f, 0.0f);
    ball->AddComponent<Body>();
    ball->AddComponent<SphereCollider>(0.5f).SetTrigger(true);
  });
  engine.LoadSceneNow(0);
  // 100 frames of 0.02 make 2 seconds, enough to fall the 0.5 to the floor and come to rest, or to
  // drop the 6 units the other case asks for.
  for (int i = 0; i < 100; ++i) engine.RunFrame(kStep);
  const float y = ball->transform().Position().y;
  if (GetParam().restsOnFloor) {
    // A ball of radius 0.5 on a floor whose top is at y 0 has its centre at 0.5. The tolerance
    // leaves room for a little sinking in.
    EXPECT_NEAR(y, 0.5f, 0.1f);
  } else {
    EXPECT_LT(y, -5.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsTriggerMadeSolid,
    testing::Values(FallCase{"StaysATriggerAndFallsThrough", false, false},
                    FallCase{"MadeSolidAtContactAndRests", true, true}),
    [](const testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

}  // namespace
