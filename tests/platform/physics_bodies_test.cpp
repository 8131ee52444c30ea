// Bodies, their sync with the transforms, joints, and the world's determinism.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"

namespace {

using platform::Body;
using platform::BoxCollider;
using platform::CapsuleCollider;
using platform::Engine;
using platform::EulerDegrees;
using platform::Joint;
using platform::Object;
using platform::PhysicsWorld;
using platform::Quat;
using platform::SphereCollider;
using platform::Vec3;

// At 0.02 seconds a frame, 50 frames make one simulated second. The distances expected below rest
// on this, such as 9 units covered in 50 frames at 9 units a second.
constexpr float kStep = 0.02f;

void Frames(Engine& engine, int n) {
  for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
}

// A floor 20 x 20 whose top is at y = 0.
Object& MakeFloor(Engine& e) {
  Object& floor = e.CreateObject("Floor");
  // The box is 1 unit high and centred at -0.5, so its upper face lies at -0.5 + 0.5 = 0. Tests
  // that work out a resting height count on that.
  floor.transform().localPosition = Vec3(0.0f, -0.5f, 0.0f);
  floor.AddComponent<BoxCollider>(Vec3(20.0f, 1.0f, 20.0f));
  return floor;
}

struct ForceCase {
  float mass;
  Vec3 force;
  Vec3 startVelocity;
};

class PhysicsForce : public testing::TestWithParam<ForceCase> {};

TEST_P(PhysicsForce, ChangesVelocityByForceTimesStepOverMassForOneStep) {
  const ForceCase& c = GetParam();
  Engine engine;
  // Filled in by the scene builder, which captures it by reference. It is null until LoadSceneNow
  // has run the builder, so nothing may use it before that call.
  Body* body = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& o = e.CreateObject("Pushed");
    // Gravity is off so that the force is the one thing that can change the velocity.
    body = &o.AddComponent<Body>(Body::Settings{.mass = c.mass, .useGravity = false});
    o.AddComponent<SphereCollider>(0.5f);
  });
  engine.LoadSceneNow(0);
  body->SetVelocity(c.startVelocity);
  body->AddForce(c.force);
  engine.RunFrame(kStep);
  // For the case of mass 2.5 and force (100, 0, 50), the gain is 100 × 0.02 / 2.5 = 0.8 along x
  // and 50 × 0.02 / 2.5 = 0.4 along z. The start velocity is added because a force must change the
  // motion, not replace it.
  const Vec3 expected = c.startVelocity + c.force * kStep / c.mass;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(body->velocity()[i], expected[i], 1e-5f) << i;
  // The force was for that step only.
  engine.RunFrame(kStep);
  // The same expected value serves after a second frame: a force that was kept would add its gain
  // again.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(body->velocity()[i], expected[i], 1e-5f) << i;
}

// The last case starts already moving, with gain 40 × 0.02 / 20 = 0.04 along y, so its velocity
// there goes from -2 to -1.96 while x and z must stay as they were.
INSTANTIATE_TEST_SUITE_P(, PhysicsForce,
                         testing::Values(ForceCase{1.0f, Vec3(0.0f, 0.0f, -800.0f), Vec3(0.0f)},
                                         ForceCase{2.5f, Vec3(100.0f, 0.0f, 50.0f), Vec3(0.0f)},
                                         ForceCase{20.0f, Vec3(0.0f, 40.0f, 0.0f),
                                                   Vec3(3.0f, -2.0f, 9.0f)}));

struct DriveCase {
  // Becomes the last part of the test's name through the generator given at the instantiation, so
  // it must be unique and hold only letters, digits and underscores.
  const char* name;
  bool driven;     // Drive rather than SetVelocity before each step
  float damping;   // the body's linear damping
};

class PhysicsDrive : public testing::TestWithParam<DriveCase> {};

// A capsule pressed onto the floor and sent along it at 9 units a second before every step:
// driven, it covers exactly 9 × step each step whatever its damping and the floor's friction;
// merely given the velocity, damping and friction take their share. Either way, once nobody
// drives it the body slows down.
TEST_P(PhysicsDrive, ADrivenBodyCoversItsVelocityTimesTheStepAndSlowsOnceLeftAlone) {
  const DriveCase& c = GetParam();
  Engine engine;
  Body* body = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    MakeFloor(e);
    Object& o = e.CreateObject("Runner");
    // Starting at -5 keeps the whole run on the floor, which reaches from -10 to 10: 40 steps of
    // at most 0.18 end no further than x = 2.2.
    o.transform().localPosition = Vec3(-5.0f, 0.0f, 0.0f);
    // Rotation is frozen so that friction at the foot of the capsule cannot tip it over and spoil
    // the distances measured along x.
    body = &o.AddComponent<Body>(Body::Settings{.linearDamping = c.damping, .freezeRotation = true});
    o.AddComponent<CapsuleCollider>(0.4f, 1.6f, 1, Vec3(0.0f, 0.8f, 0.0f));
  });
  engine.LoadSceneNow(0);
  // The downward part keeps the capsule in contact with the floor, so friction has something to
  // act on. Only the x part is measured.
  const Vec3 run(9.0f, -2.0f, 0.0f);
  std::vector<float> covered;
  for (int i = 0; i < 30; ++i) {
    const float before = body->object().transform().Position().x;
    if (c.driven)
      body->Drive(run);
    else
      body->SetVelocity(run);
    // Drive raises the flag and SetVelocity leaves it down. The check after the frame shows that
    // the step clears it, which is why the loop must call Drive again each time.
    EXPECT_EQ(body->driven(), c.driven);
    engine.RunFrame(kStep);
    EXPECT_FALSE(body->driven()) << "a drive lasts one step";
    covered.push_back(body->object().transform().Position().x - before);
  }
  // The first steps settle the capsule onto the floor.
  float total = 0.0f;
  // The first three steps are left out of the sum, and the full distance below is reduced by the
  // same three, so the two must change together.
  for (std::size_t i = 3; i < covered.size(); ++i) {
    total += covered[i];
    if (c.driven) {
      EXPECT_NEAR(covered[i], 9.0f * kStep, 1e-5f) << "step " << i;
    }
  }
  // With 30 steps run, 27 count: 9 × 0.02 × 27 = 4.86 units. A body merely given its velocity must
  // fall short of 99% of that, about 4.81.
  const float full = 9.0f * kStep * static_cast<float>(covered.size() - 3);
  if (!c.driven) {
    EXPECT_LT(total, full * 0.99f) << "damping and friction take their share";
  }
  // Taken after the last pushed step, so the ten frames that follow are the first ones without a
  // new Drive or SetVelocity.
  const float left = body->velocity().x;
  Frames(engine, 10);
  EXPECT_LT(body->velocity().x, left * 0.95f) << "left alone, friction and damping slow it";
}

INSTANTIATE_TEST_SUITE_P(, PhysicsDrive,
                         testing::Values(DriveCase{"DrivenDamped", true, 0.5f},
                                         DriveCase{"DrivenUndamped", true, 0.0f},
                                         DriveCase{"SetDamped", false, 0.5f},
                                         DriveCase{"SetUndamped", false, 0.0f}),
                         [](const testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

TEST(PhysicsBodies, GravityPullsOnlyBodiesThatUseIt) {
  Engine engine;
  Body* falling = nullptr;
  Body* floating = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    falling = &e.CreateObject("Falling").AddComponent<Body>();
    floating = &e.CreateObject("Floating").AddComponent<Body>(Body::Settings{.useGravity = false});
  });
  engine.LoadSceneNow(0);
  engine.RunFrame(kStep);
  EXPECT_NEAR(falling->velocity().y, PhysicsWorld::kGravity.y * kStep, 1e-6f);
  EXPECT_EQ(floating->velocity(), Vec3(0.0f));
  // The body started at rest at y = 0, so one frame must both change its velocity and move it by
  // some of that change. A step that moved bodies by their old velocity would leave it at 0.
  EXPECT_LT(falling->object().transform().Position().y, 0.0f);
}

TEST(PhysicsBodies, AVelocityMovesTheObjectAndDampingSlowsIt) {
  Engine engine;
  Body* free = nullptr;
  Body* damped = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    free = &e.CreateObject("Free").AddComponent<Body>(Body::Settings{.useGravity = false});
    damped = &e.CreateObject("Damped")
                  .AddComponent<Body>(Body::Settings{.linearDamping = 0.5f, .useGravity = false});
  });
  engine.LoadSceneNow(0);
  free->SetVelocity(Vec3(9.0f, 0.0f, 0.0f));
  damped->SetVelocity(Vec3(9.0f, 0.0f, 0.0f));
  Frames(engine, 50);
  // 50 steps of 9 × 0.02 = 0.18 make 9 units. The tolerance leaves room for rounding gathered over
  // the 50 additions, while the velocity itself must stay exact.
  EXPECT_NEAR(free->object().transform().Position().x, 9.0f, 1e-3f);
  EXPECT_EQ(free->velocity(), Vec3(9.0f, 0.0f, 0.0f));
  EXPECT_LT(damped->velocity().x, 9.0f * 0.6f);
}

TEST(PhysicsBodies, TheTransformIsTheTruthBetweenSteps) {
  Engine engine;
  Body* body = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& o = e.CreateObject("Runner");
    body = &o.AddComponent<Body>(Body::Settings{.freezeRotation = true, .useGravity = false});
    o.AddComponent<CapsuleCollider>(0.5f, 1.8f, 1);
  });
  engine.LoadSceneNow(0);
  body->SetVelocity(Vec3(0.0f, 0.0f, 5.0f));
  engine.RunFrame(kStep);
  // The game teleports and turns the body; physics carries on from there, velocity kept.
  Object& o = body->object();
  const Quat turned = EulerDegrees(0.0f, 90.0f, 0.0f);
  // By now the body has moved to z = 0.1. Writing the transform drops that, so the next step must
  // start from (10, 0, 0).
  o.transform().SetPosition(Vec3(10.0f, 0.0f, 0.0f));
  o.transform().SetRotation(turned);
  engine.RunFrame(kStep);
  EXPECT_NEAR(o.transform().Position().x, 10.0f, 1e-5f);
  // One step from the new place gives 5 × 0.02 = 0.1. Had physics gone on from a pose of its own,
  // z would be 0.2 and x would still be 0.
  EXPECT_NEAR(o.transform().Position().z, 5.0f * kStep, 1e-5f);
  EXPECT_EQ(o.transform().Rotation(), turned);
  // Velocity is held in world space: turning the object by 90 degrees does not turn the direction
  // in which it travels.
  EXPECT_EQ(body->velocity(), Vec3(0.0f, 0.0f, 5.0f));
}

TEST(PhysicsBodies, ADynamicChildOfADynamicBodyKeepsItsOwnWorldPath) {
  Engine engine;
  Object* parent = nullptr;
  Object* child = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    parent = &e.CreateObject("Torso");
    child = &e.CreateObject("Arm", parent);
    child->transform().localPosition = Vec3(0.5f, 0.0f, 0.0f);
    // The child's body comes first, so creation order alone would move it before its parent.
    child->AddComponent<Body>(Body::Settings{.useGravity = false}).SetVelocity(Vec3(0, 0, 1));
    parent->AddComponent<Body>(Body::Settings{.useGravity = false}).SetVelocity(Vec3(1, 0, 0));
  });
  engine.LoadSceneNow(0);
  Frames(engine, 50);
  const Vec3 p = parent->transform().Position();
  const Vec3 c = child->transform().Position();
  EXPECT_NEAR(p.x, 1.0f, 1e-3f);
  // The parent moves 1 unit along x in this second. A child carried along by it would end at 1.5,
  // so 0.5 shows that the child's world position is kept apart from its parent's motion.
  EXPECT_NEAR(c.x, 0.5f, 1e-3f);
  EXPECT_NEAR(c.z, 1.0f, 1e-3f);
}

TEST(PhysicsBodies, AFrozenBodyNeverTurnsFromPhysics) {
  // The unfrozen run is the control: it proves that this landing does turn a box, so the unchanged
  // rotation in the frozen run means something.
  for (bool frozen : {false, true}) {
    Engine engine;
    Object* box = nullptr;
    engine.SetSceneBuilder([&](Engine& e, int) {
      MakeFloor(e);
      box = &e.CreateObject("Box");
      box->transform().localPosition = Vec3(0.0f, 1.5f, 0.0f);
      box->transform().localRotation = EulerDegrees(30.0f, 0.0f, 20.0f);
      box->AddComponent<Body>(Body::Settings{.freezeRotation = frozen});
      box->AddComponent<BoxCollider>(Vec3(1.0f));
    });
    engine.LoadSceneNow(0);
    Frames(engine, 100);
    const Quat rest = box->transform().Rotation();
    // The rotation that leads from the starting pose to the final one, as an angle in radians. The
    // limit of 0.1 is a little under 6 degrees.
    const float turn = glm::angle(glm::inverse(EulerDegrees(30.0f, 0.0f, 20.0f)) * rest);
    if (frozen) {
      // Compared exactly, since a frozen rotation must not even pick up rounding from being passed
      // through the physics step.
      EXPECT_EQ(rest, EulerDegrees(30.0f, 0.0f, 20.0f));
    } else {
      EXPECT_GT(turn, 0.1f) << "a tilted box landing on a corner tips over";
    }
  }
}

TEST(PhysicsBodies, ABodyAddedAtRunTimeTakesItsCollidersAndFalls) {
  Engine engine;
  Object* brush = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    MakeFloor(e);
    Object& holder = e.CreateObject("Holder");
    holder.transform().localPosition = Vec3(0.0f, 3.0f, 0.0f);
    brush = &e.CreateObject("Brush", &holder);
    Object& head = e.CreateObject("Head", brush);
    head.transform().localPosition = Vec3(0.0f, -0.5f, 0.0f);
    // The collider sits on a child of the brush, and no body exists above it yet, so the brush
    // must hold its height exactly for the first frames.
    head.AddComponent<BoxCollider>(Vec3(1.0f, 0.2f, 1.0f));
  });
  engine.LoadSceneNow(0);
  Frames(engine, 5);
  EXPECT_EQ(brush->transform().Position().y, 3.0f);
  Body& body = brush->AddComponent<Body>();
  body.SetMass(20.0f);
  // Checked before any further frame: adding a body claims the colliders of its descendants at
  // once, not at the next step.
  EXPECT_EQ(brush->FindChild("Head")->GetComponent<BoxCollider>()->attachedBody(), &body);
  Frames(engine, 150);
  // Resting on its head: the head's centre 0.5 below the brush, its half height 0.1 above y = 0.
  EXPECT_NEAR(brush->transform().Position().y, 0.6f, 0.05f);
}

TEST(PhysicsBodies, AKinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  Engine engine;
  Object* pusher = nullptr;
  Object* ball = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    pusher = &e.CreateObject("Pusher");
    pusher->AddComponent<Body>(Body::Settings{.kinematic = true});
    pusher->AddComponent<BoxCollider>(Vec3(1.0f));
    ball = &e.CreateObject("Ball");
    // The pusher's half size and the ball's radius are both 0.5, so at a distance of 1.2 there is
    // a gap of 0.2. Moving 0.05 a frame, the pusher closes it in about four frames.
    ball->transform().localPosition = Vec3(0.0f, 0.0f, 1.2f);
    ball->AddComponent<Body>(Body::Settings{.useGravity = false});
    ball->AddComponent<SphereCollider>(0.5f);
  });
  engine.LoadSceneNow(0);
  for (int i = 1; i <= 50; ++i) {
    pusher->transform().SetPosition(Vec3(0.0f, 0.0f, 0.05f * static_cast<float>(i)));
    engine.RunFrame(kStep);
  }
  // Physics must not write to a kinematic body's transform, so the position set last is found
  // again exactly.
  EXPECT_EQ(pusher->transform().Position().z, 2.5f);
  // Touching, the centres are 1 apart; 0.9 allows for slight overlap. A ball that was not pushed
  // would still be at 1.2.
  EXPECT_GT(ball->transform().Position().z, 2.5f + 0.9f);
}

TEST(PhysicsBodies, AKinematicBodyBecomingDynamicFalls) {
  Engine engine;
  Body* limb = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& o = e.CreateObject("Limb");
    o.transform().localPosition = Vec3(0.0f, 2.0f, 0.0f);
    limb = &o.AddComponent<Body>(Body::Settings{.kinematic = true});
    // Made a trigger, the capsule shows that a body with no solid collider still falls once it is
    // dynamic.
    o.AddComponent<CapsuleCollider>(0.1f, 0.5f, 1).SetTrigger(true);
  });
  engine.LoadSceneNow(0);
  Frames(engine, 10);
  EXPECT_EQ(limb->object().transform().Position().y, 2.0f);
  limb->SetKinematic(false);
  Frames(engine, 10);
  EXPECT_LT(limb->object().transform().Position().y, 1.9f);
}

TEST(PhysicsBodies, ADestroyedBodyLeavesItsCollidersStatic) {
  Engine engine;
  Object* crate = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    crate = &e.CreateObject("Crate");
    crate->transform().localPosition = Vec3(0.0f, 5.0f, 0.0f);
    crate->AddComponent<Body>();
    crate->AddComponent<BoxCollider>();
  });
  engine.LoadSceneNow(0);
  Frames(engine, 5);
  engine.DestroyComponent(*crate->GetComponent<Body>());
  engine.RunFrame(kStep);
  // The height is read after a frame has followed the removal, so any movement within that frame
  // does not count against the collider standing still.
  const float y = crate->transform().Position().y;
  Frames(engine, 10);
  EXPECT_EQ(crate->transform().Position().y, y);
  // The mask lets every layer through. Finding the box at its fallen height shows that it still
  // takes part in queries, and at its present place rather than where it was created.
  EXPECT_TRUE(engine.physics().CheckSphere(Vec3(0.0f, y, 0.0f), 0.1f, ~0u));
}

struct JointCase {
  const char* name;
  bool joined;
  bool limbFreed;
  // Chooses between the two limits below: within 0.05 of the starting point, or more than 2 units
  // from it.
  bool staysNearAnchor;
};

class PhysicsJoint : public testing::TestWithParam<JointCase> {};

TEST_P(PhysicsJoint, HoldsAFreedLimbToItsParentBody) {
  const JointCase& c = GetParam();
  Engine engine;
  Object* limb = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& shoulder = e.CreateObject("Shoulder");
    shoulder.transform().localPosition = Vec3(0.0f, 5.0f, 0.0f);
    Body& parent = shoulder.AddComponent<Body>(Body::Settings{.kinematic = true});
    shoulder.AddComponent<SphereCollider>(0.2f);
    limb = &e.CreateObject("Arm", &shoulder);
    limb->transform().localPosition = Vec3(0.3f, 0.0f, 0.0f);
    limb->AddComponent<Body>(Body::Settings{.kinematic = true});
    // The capsule lies along x and is centred 0.3 out from the limb's origin, so a freed limb can
    // swing while its origin stays at the joint.
    limb->AddComponent<CapsuleCollider>(0.1f, 0.6f, 0, Vec3(0.3f, 0.0f, 0.0f));
    if (c.joined) limb->AddComponent<Joint>(Joint::Settings{.connectedBody = &parent});
  });
  engine.LoadSceneNow(0);
  Frames(engine, 5);
  if (c.limbFreed) limb->GetComponent<Body>()->SetKinematic(false);
  Frames(engine, 60);
  // The shoulder at (0, 5, 0) plus the limb's local offset of 0.3 gives the world point (0.3, 5,
  // 0), where the limb's origin began.
  const float fromAnchor =
      glm::distance(limb->transform().Position(), Vec3(0.3f, 5.0f, 0.0f));
  if (c.staysNearAnchor) {
    EXPECT_LT(fromAnchor, 0.05f);
  } else {
    // The control for the joint: being a child of the shoulder does not hold a dynamic limb up, so
    // without the joint it must drop away.
    EXPECT_GT(fromAnchor, 2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsJoint,
    testing::Values(JointCase{"KinematicLimbStaysPut", true, false, true},
                    JointCase{"FreedLimbHangsFromItsJoint", true, true, true},
                    JointCase{"FreedLimbWithoutJointFalls", false, true, false}),
    [](const testing::TestParamInfo<JointCase>& info) { return std::string(info.param.name); });

// A pile of boxes and balls dropped on the floor, stepped for three seconds.
std::vector<float> RunPile() {
  Engine engine;
  std::vector<Object*> pieces;
  engine.SetSceneBuilder([&](Engine& e, int) {
    MakeFloor(e);
    for (int i = 0; i < 12; ++i) {
      Object& o = e.CreateObject("Piece");
      const float f = static_cast<float>(i);
      // Pieces start 0.9 apart in height and are shifted round a circle of radius 0.3, so they
      // land off centre and knock against each other. That gives the solver many contacts whose
      // order could affect the result.
      o.transform().localPosition = Vec3(0.3f * std::sin(f), 1.0f + 0.9f * f, 0.3f * std::cos(f));
      o.transform().localRotation = EulerDegrees(7.0f * f, 11.0f * f, 3.0f * f);
      o.AddComponent<Body>(Body::Settings{.mass = 1.0f + f});
      if (i % 2 == 0) {
        o.AddComponent<BoxCollider>(Vec3(0.8f));
      } else {
        o.AddComponent<SphereCollider>(0.4f);
      }
      // Kept in creation order, so that the same place in the state of two runs refers to the same
      // piece.
      pieces.push_back(&o);
    }
  });
  engine.LoadSceneNow(0);
  Frames(engine, 150);
  std::vector<float> state;
  for (Object* o : pieces) {
    const Vec3 p = o->transform().Position();
    const Quat q = o->transform().Rotation();
    // Seven floats for each piece, height second, which makes 12 × 7 = 84 in all. The determinism
    // test steps through indices 1, 8, 15 and so on to read the heights, so a change of layout
    // here must be made there too.
    state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  return state;
}

TEST(PhysicsDeterminism, TheSameSceneRunTwiceGivesBitIdenticalPoses) {
  const std::vector<float> first = RunPile();
  const std::vector<float> second = RunPile();
  // An assertion that ends the test, because the byte comparison reads the first run's length from
  // both arrays.
  ASSERT_EQ(first.size(), second.size());
  // Bytes are compared rather than values, so even 0 and -0 count as different.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The pile really moved and settled on the floor.
  for (std::size_t i = 1; i < first.size(); i += 7) EXPECT_GT(first[i], 0.0f);
}

// The broadphase sorts bounds in a space round the origin; a body and a floor far outside it
// still meet, through coarser bounds.
class PhysicsFarAway : public testing::TestWithParam<Vec3> {};

TEST_P(PhysicsFarAway, ABoxDroppedOnAFloorComesToRestOnIt) {
  const Vec3 at = GetParam();
  Engine engine;
  Object* box = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& floor = MakeFloor(e);
    // Added to the position rather than assigned, which keeps the -0.5 offset that puts the
    // floor's top at the height of the chosen place.
    floor.transform().localPosition += at;
    box = &e.CreateObject("Box");
    box->transform().localPosition = at + Vec3(0.0f, 2.0f, 0.0f);
    // Here the collider comes before the body, so the body has to take over a collider that is
    // already on its object.
    box->AddComponent<BoxCollider>(Vec3(1.0f));
    box->AddComponent<Body>();
  });
  engine.LoadSceneNow(0);
  Frames(engine, 150);
  const Vec3 rest = box->transform().Position();
  // Its half height above the floor's top, where it fell.
  EXPECT_NEAR(rest.y, at.y + 0.5f, 0.05f);
  EXPECT_NEAR(rest.x, at.x, 0.05f);
  EXPECT_NEAR(rest.z, at.z, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Places, PhysicsFarAway,
                         testing::Values(Vec3(0.0f), Vec3(300.0f, 0.0f, 0.0f),
                                         Vec3(0.0f, -150.0f, 0.0f), Vec3(-400.0f, 90.0f, 400.0f)));

TEST(PhysicsWorldSize, OneObjectPastTheMostThatTakePartIsRefused) {
  Engine engine;
  engine.SetSceneBuilder([&](Engine& e, int) {
    // Static colliders three units apart on a square, all inside the sorted space.
    constexpr int kSide = 64;
    // Ties the grid to the world's limit: if the limit changes, this stops compiling until the
    // side length is chosen anew.
    static_assert(kSide * kSide == PhysicsWorld::kMostObjects);
    for (int i = 0; i < PhysicsWorld::kMostObjects; ++i) {
      Object& o = e.CreateObject("Post");
      // Column and row both run from -32 to 31, so the first post stands at (-96, -96) and the
      // last at (31 × 3, 31 × 3) = (93, 93). The two queries below look at exactly these corners.
      o.transform().localPosition = Vec3(3.0f * (i % kSide - kSide / 2), 0.0f, 3.0f * (i / kSide - kSide / 2));
      o.AddComponent<BoxCollider>(Vec3(1.0f));
    }
  });
  engine.LoadSceneNow(0);
  engine.RunFrame(kStep);
  // Finding both the first and the last post shows that a world filled exactly to its limit still
  // works in full.
  EXPECT_TRUE(engine.physics().CheckSphere(Vec3(-96.0f, 0.0f, -96.0f), 0.2f, ~0u));
  EXPECT_TRUE(engine.physics().CheckSphere(Vec3(93.0f, 0.0f, 93.0f), 0.2f, ~0u));
  Object& extra = engine.CreateObject("Extra");
  extra.transform().localPosition = Vec3(0.0f, 5.0f, 0.0f);
  extra.AddComponent<SphereCollider>(0.5f);
  // The refusal comes from the step, not from adding the collider: the lines above stand outside
  // the expectation, so a throw there would fail the test.
  EXPECT_THROW(engine.RunFrame(kStep), std::length_error);
}

}  // namespace
