// Overlap-sphere tests and ray casts against layer masks, as the rivals' sight and ground tests
// use them.
#include <gtest/gtest.h>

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
using platform::Engine;
using platform::Object;
using platform::RayHit;
using platform::SphereCollider;
using platform::Vec3;

// Turns a layer number into a one-bit mask, so that masks can be joined with |: Bit(9) is 512. The
// layer must lie in 0..31, since the mask has 32 bits.
constexpr std::uint32_t Bit(int layer) { return 1u << layer; }

constexpr int kGround = 9;
constexpr int kPlayer = 6;
constexpr int kRival = 7;

// A floor of two slabs with a hole between them (x in -1..1), the player standing on the left
// slab, its front trigger ahead of it, and a rival's body far off on the right.
struct Arena {
  Engine engine;
  // The scene builder fills these pointers during construction, so tests can compare them with
  // query results as soon as the constructor returns.
  Object* player = nullptr;
  Object* rival = nullptr;
  Collider* floorLeft = nullptr;
  Collider* floorRight = nullptr;
  Collider* playerCollider = nullptr;
  Collider* frontTrigger = nullptr;

  Arena() {
    // Registers how the scene is built; LoadSceneNow below runs it. The lambda keeps `this`, so an
    // Arena has to stay at the address where it was constructed.
    engine.SetSceneBuilder([this](Engine& e, int) {
      // Left comes first, which fixes the creation order the listing test expects. The slabs cover
      // x -11..-1 and 1..11 and y -1..0, so the ground's surface is at y = 0.
      for (float side : {-1.0f, 1.0f}) {
        Object& slab = e.CreateObject(side < 0 ? "FloorLeft" : "FloorRight");
        slab.SetLayer(kGround);
        slab.transform().localPosition = Vec3(side * 6.0f, -0.5f, 0.0f);
        Collider& c = slab.AddComponent<BoxCollider>(Vec3(10.0f, 1.0f, 10.0f));
        (side < 0 ? floorLeft : floorRight) = &c;
      }
      player = &e.CreateObject("Player");
      player->SetLayer(kPlayer);
      player->transform().localPosition = Vec3(-5.0f, 0.9f, 0.0f);
      player->AddComponent<Body>(Body::Settings{.freezeRotation = true, .useGravity = false});
      // The height of 1.8 includes the round ends. Centred at y 0.9, the capsule spans y 0..1.8
      // and just stands on the slab.
      playerCollider = &player->AddComponent<CapsuleCollider>(0.4f, 1.8f, 1);
      Object& front = e.CreateObject("Front", player);
      front.SetLayer(kPlayer);
      // Relative to the player. With a box 0.6 deep the trigger covers world z 0.7..1.3, which
      // leaves a gap of 0.3 in front of the capsule's surface at z 0.4.
      front.transform().localPosition = Vec3(0.0f, 0.0f, 1.0f);
      frontTrigger = &front.AddComponent<BoxCollider>(Vec3(0.6f));
      frontTrigger->SetTrigger(true);
      rival = &e.CreateObject("Rival");
      rival->SetLayer(kRival);
      rival->transform().localPosition = Vec3(6.0f, 0.9f, 0.0f);
      rival->AddComponent<CapsuleCollider>(0.4f, 1.8f, 1);
    });
    engine.LoadSceneNow(0);
  }
};

struct SphereCase {
  const char* name;
  Vec3 centre;
  float radius;
  std::uint32_t mask;
  bool found;
};

class PhysicsCheckSphere : public testing::TestWithParam<SphereCase> {};

// Each case builds its own Arena, so no query can be affected by what another case did.
TEST_P(PhysicsCheckSphere, FindsCollidersOnlyOnTheMasksLayers) {
  const SphereCase& c = GetParam();
  Arena arena;
  EXPECT_EQ(arena.engine.physics().CheckSphere(c.centre, c.radius, c.mask), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsCheckSphere,
    testing::Values(SphereCase{"PlayerInSight", Vec3(-2.0f, 0.9f, 0.0f), 3.0f, Bit(kPlayer), true},
                    SphereCase{"PlayerOutOfSight", Vec3(-2.0f, 0.9f, 0.0f), 2.0f, Bit(kPlayer),
                               false},
                    SphereCase{"PlayerOnAnotherLayer", Vec3(-5.0f, 0.9f, 0.0f), 1.0f, Bit(kRival),
                               false},
                    SphereCase{"EitherOfTwoLayers", Vec3(6.0f, 2.0f, 0.0f), 0.5f,
                               Bit(kPlayer) | Bit(kRival), true},
                    SphereCase{"EmptyMask", Vec3(-5.0f, 0.9f, 0.0f), 5.0f, 0u, false},
                    SphereCase{"OverTheHole", Vec3(0.0f, -0.5f, 0.0f), 0.9f, Bit(kGround), false},
                    SphereCase{"TouchingASlab", Vec3(0.0f, -0.5f, 0.0f), 1.1f, Bit(kGround),
                               true}),
    [](const testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

TEST(PhysicsOverlapSphere, ListsEachColliderOnceInCreationOrder) {
  Arena arena;
  auto& physics = arena.engine.physics();
  // The sphere reaches all three volumes at once: the floor is 0.5 below its centre, the capsule
  // 0.2 behind it and the front trigger about 0.14 away. The mask ~0u lets every layer through.
  const auto found = physics.OverlapSphere(Vec3(-5.0f, 0.5f, 0.6f), 1.0f, ~0u);
  EXPECT_EQ(found, (std::vector<Collider*>{arena.floorLeft, arena.playerCollider,
                                           arena.frontTrigger}));
}

TEST(PhysicsOverlapSphere, FindsTriggersUnlessTheProjectTurnsThemOff) {
  Arena arena;
  auto& physics = arena.engine.physics();
  // Ahead of the player's capsule, only its front trigger is there.
  const Vec3 ahead(-5.0f, 0.9f, 1.2f);
  EXPECT_EQ(physics.OverlapSphere(ahead, 0.2f, Bit(kPlayer)),
            (std::vector<Collider*>{arena.frontTrigger}));
  // The sphere reaches back only to z 1.0, well clear of the capsule at z 0.4, so with triggers
  // left out there is nothing to find.
  physics.queriesHitTriggers = false;
  EXPECT_FALSE(physics.CheckSphere(ahead, 0.2f, Bit(kPlayer)));
}

TEST(PhysicsQueries, SeeObjectsWhereTheyAreNowEvenBetweenSteps) {
  Arena arena;
  auto& physics = arena.engine.physics();
  arena.engine.RunFrame(0.02f);
  const Vec3 spot(20.0f, 0.9f, 20.0f);
  EXPECT_FALSE(physics.CheckSphere(spot, 0.5f, Bit(kRival)));
  // No frame runs between this move and the next query, so the query itself has to pick up the new
  // transform.
  arena.rival->transform().SetPosition(spot);
  EXPECT_TRUE(physics.CheckSphere(spot, 0.5f, Bit(kRival)));
  // A layer change is seen at once too.
  arena.rival->SetLayer(0);
  EXPECT_FALSE(physics.CheckSphere(spot, 0.5f, Bit(kRival)));
}

TEST(PhysicsQueries, IgnoreInactiveObjects) {
  Arena arena;
  auto& physics = arena.engine.physics();
  arena.rival->SetActive(false);
  EXPECT_FALSE(physics.CheckSphere(Vec3(6.0f, 0.9f, 0.0f), 0.5f, Bit(kRival)));
  // With the rival active this ray would meet the capsule's top at y 1.8, after 3.2 of its 10
  // units.
  EXPECT_FALSE(physics.Raycast(Vec3(6.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 10.0f,
                               Bit(kRival)));
}

struct RayCase {
  const char* name;
  Vec3 origin;
  Vec3 direction;
  float length;
  std::uint32_t mask;
  bool hits;
  // Compared only when `hits` is true; the misses carry 0 as a filler.
  float distance;
};

class PhysicsRaycast : public testing::TestWithParam<RayCase> {};

TEST_P(PhysicsRaycast, FindsTheNearestColliderOnTheMasksLayers) {
  const RayCase& c = GetParam();
  Arena arena;
  RayHit hit;
  const bool hits = arena.engine.physics().Raycast(c.origin, c.direction, c.length, c.mask, &hit);
  ASSERT_EQ(hits, c.hits);
  // A miss leaves nothing to compare. Returning here also keeps the zero direction of the
  // NoDirection case away from normalize, which would divide by zero.
  if (!hits) return;
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  // The distance counts in world units along the unit direction, not in multiples of the vector
  // given. For direction (8, 0, 0) from x -15, a distance of 4 means the slab's edge at x -11.
  const Vec3 expectedPoint = c.origin + glm::normalize(c.direction) * c.distance;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit.point[i], expectedPoint[i], 1e-3f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsRaycast,
    testing::Values(
        // The rivals' ground test: 2 units straight down from a walk point.
        RayCase{"GroundBelowAWalkPoint", Vec3(3.0f, 0.9f, 2.0f), Vec3(0, -1, 0), 2.0f,
                Bit(kGround), true, 0.9f},
        // A walk point drawn at floor height starts on the ground's own surface.
        RayCase{"FromTheGroundsSurface", Vec3(3.0f, 0.0f, 2.0f), Vec3(0, -1, 0), 2.0f,
                Bit(kGround), true, 0.0f},
        RayCase{"NoGroundOverTheHole", Vec3(0.0f, 0.9f, 2.0f), Vec3(0, -1, 0), 2.0f,
                Bit(kGround), false, 0.0f},
        RayCase{"GroundFurtherThanTheRay", Vec3(3.0f, 2.5f, 2.0f), Vec3(0, -1, 0), 2.0f,
                Bit(kGround), false, 0.0f},
        RayCase{"GroundFromTwoAbove", Vec3(3.0f, 2.0f, 2.0f), Vec3(0, -1, 0), 2.5f,
                Bit(kGround), true, 2.0f},
        RayCase{"OffTheArena", Vec3(12.0f, 0.9f, 0.0f), Vec3(0, -1, 0), 2.0f, Bit(kGround), false,
                0.0f},
        RayCase{"ThePlayerBlocksTheGround", Vec3(-5.0f, 3.0f, 0.0f), Vec3(0, -1, 0), 5.0f,
                Bit(kGround) | Bit(kPlayer), true, 1.2f},
        RayCase{"ThroughThePlayerToTheGround", Vec3(-5.0f, 3.0f, 0.0f), Vec3(0, -1, 0), 5.0f,
                Bit(kGround), true, 3.0f},
        RayCase{"ALongDirectionIsNormalised", Vec3(-15.0f, -0.5f, 0.0f), Vec3(8, 0, 0), 10.0f,
                Bit(kGround), true, 4.0f},
        RayCase{"NoDirection", Vec3(3.0f, 0.9f, 2.0f), Vec3(0, 0, 0), 2.0f, ~0u, false, 0.0f}),
    [](const testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST(PhysicsRayHit, NamesTheColliderAndTheSurfaceNormal) {
  Arena arena;
  RayHit hit;
  ASSERT_TRUE(arena.engine.physics().Raycast(Vec3(-5.0f, 0.9f, 3.0f), Vec3(0.0f, 0.0f, -1.0f),
                                             10.0f, Bit(kPlayer), &hit));
  // The front trigger (0.6 wide, 1 ahead of the player) is met first.
  EXPECT_EQ(hit.collider, arena.frontTrigger);
  // From z 3 to the trigger's near face at z 1.3. The normal points back along +z, against the
  // ray.
  EXPECT_NEAR(hit.distance, 1.7f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);
  // With triggers left out the same ray goes on to the capsule's surface at z 0.4, which is 2.6
  // from the start.
  arena.engine.physics().queriesHitTriggers = false;
  ASSERT_TRUE(arena.engine.physics().Raycast(Vec3(-5.0f, 0.9f, 3.0f), Vec3(0.0f, 0.0f, -1.0f),
                                             10.0f, Bit(kPlayer), &hit));
  EXPECT_EQ(hit.collider, arena.playerCollider);
  // Rounded volumes are met to within Bullet's convex-cast tolerance.
  EXPECT_NEAR(hit.distance, 2.6f, 5e-3f);
}

}  // namespace
