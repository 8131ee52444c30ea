/*
 * Bakes boxes into a navigation mesh, queries it for points and paths, and lets agents walk on it
 * frame by frame. Arena functions supply the floors and walls. NavScene bakes them inside the
 * scene builder, runs the test's setup, which spawns the agents, and then hands control back to
 * the test after each frame. The agents of a scene share the one mesh in the engine's NavWorld,
 * and a new Build replaces it under them. Expected positions follow from the geometry: the mesh
 * ends about half a unit, an agent's radius, before walls and edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_baker.h"
#include "platform/nav/nav_world.h"

namespace {

using platform::Engine;
using platform::NavAgent;
using platform::NavAgentSettings;
using platform::NavBox;
using platform::NavWorld;
using platform::Object;
using platform::Quat;
using platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// --- Arenas --------------------------------------------------------------------------------

struct Arena {
  std::vector<NavBox> floors;
  std::vector<NavBox> walls;
};

// Takes half sizes: Floor with its centre at y = -0.5 and a half height of 0.5 spans -1 to 0,
// which puts its top at height 0.
NavBox Box(Vec3 center, Vec3 halfExtents) {
  return {center, halfExtents, platform::IdentityRotation()};
}

// A 20 x 20 floor with its top at height 0.
NavBox Floor() { return Box(Vec3(0.0f, -0.5f, 0.0f), Vec3(10.0f, 0.5f, 10.0f)); }

// A wall in the middle of the floor: 2 units thick along x, 8 long along z, 2 tall.
constexpr float kWallHalfX = 1.0f;
// Wall and WallDistance both use these half sizes, so a change moves the obstacle and the
// measurement together.
constexpr float kWallHalfZ = 4.0f;
NavBox Wall() { return Box(Vec3(0.0f, 1.0f, 0.0f), Vec3(kWallHalfX, 1.0f, kWallHalfZ)); }

Arena WalledArena() { return {{Floor()}, {Wall()}}; }

// The floor with a pillar 3 x 3 wide and 4 tall: room for an agent under its top, were it hollow.
Arena PillarArena() { return {{Floor()}, {Box(Vec3(0.0f, 2.0f, 0.0f), Vec3(1.5f, 2.0f, 1.5f))}}; }

// The 20 x 20 floor with a 4 x 4 hole in its middle, made of four slabs.
Arena HoledArena() {
  // The first two slabs cover x from -10 to -2 and from 2 to 10 over the full depth. The other two
  // fill the strip between them except for z from -2 to 2, and that is the hole.
  return {{Box(Vec3(-6.0f, -0.5f, 0.0f), Vec3(4.0f, 0.5f, 10.0f)),
           Box(Vec3(6.0f, -0.5f, 0.0f), Vec3(4.0f, 0.5f, 10.0f)),
           Box(Vec3(0.0f, -0.5f, 6.0f), Vec3(2.0f, 0.5f, 4.0f)),
           Box(Vec3(0.0f, -0.5f, -6.0f), Vec3(2.0f, 0.5f, 4.0f))},
          {}};
}

// Two halves of the floor with a 4-unit gap between them along x: nothing joins them.
Arena SplitArena() {
  return {{Box(Vec3(-6.0f, -0.5f, 0.0f), Vec3(4.0f, 0.5f, 10.0f)),
           Box(Vec3(6.0f, -0.5f, 0.0f), Vec3(4.0f, 0.5f, 10.0f))},
          {}};
}

/// How far a point is from the wall's footprint on the floor (0 inside it).
float WallDistance(Vec3 p) {
  // Each axis counts only by how far it lies outside the footprint. For (3, 0, 5) that is 2 along
  // x and 1 along z, so the distance is about 2.24.
  const float dx = std::max(std::abs(p.x) - kWallHalfX, 0.0f);
  const float dz = std::max(std::abs(p.z) - kWallHalfZ, 0.0f);
  return std::hypot(dx, dz);
}

// Length along the floor, leaving height out.
float Flat(Vec3 v) { return std::hypot(v.x, v.z); }

// The baked mesh keeps an agent's radius from walls, give or take the outline's tolerance.
constexpr float kLeastWallClearance = 0.4f;

// --- A scene with agents -------------------------------------------------------------------

class NavScene {
 public:
  using Setup = std::function<void(Engine&)>;

  /// Loads a scene that bakes `arena` (unless `bake` is false) and runs `setup` in it.
  explicit NavScene(const Arena& arena, const Setup& setup = {}, bool bake = true,
                    const platform::NavBuildSettings& settings = {}) {
    // The builder refers to the constructor's arguments, which may be temporaries, so it serves
    // just the load below. A test that wants another mesh later calls Build on nav() and does not
    // load the scene again.
    engine_.SetSceneBuilder([&](Engine& e, int) {
      // The bake comes before the setup, so agents spawned there find a mesh waiting. Passing
      // false for bake gives the opposite case, agents with no mesh under them.
      if (bake) e.nav().Build(arena.floors, arena.walls, settings);
      if (setup) setup(e);
    });
    engine_.LoadSceneNow(0);
  }

  Engine& engine() { return engine_; }
  NavWorld& nav() { return engine_.nav(); }

  /// Runs `frames` frames of 1/60 s, calling `each` after every one.
  void Run(int frames, const std::function<void(int)>& each = {}) {
    for (int i = 0; i < frames; ++i) {
      // The callback comes after the frame, so it sees positions already updated, and index 0
      // means that one frame has run.
      engine_.RunFrame(kFrame);
      if (each) each(i);
    }
  }

 private:
  Engine engine_;
};

NavAgent& Spawn(Engine& e, Vec3 at, const NavAgentSettings& settings = {},
                const char* name = "rival") {
  Object& o = e.CreateObject(name);
  // The object is placed before the agent component is added, so the component never finds its
  // object at the origin.
  o.transform().SetPosition(at);
  return o.AddComponent<NavAgent>(settings);
}

Vec3 PositionOf(const NavAgent& agent) { return agent.object().transform().Position(); }

// --- The mesh ------------------------------------------------------------------------------

struct SampleCase {
  std::string name;
  // A function pointer and not an Arena, so the boxes are built when the test runs.
  Arena (*arena)();
  Vec3 near;
  float maxDistance;
  bool found;
};
// googletest finds this overload when it prints a parameter. Without it the message would be a
// dump of the struct's bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class NavWorldSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(NavWorldSampleTest, FindsFloorOnlyWhereAnAgentCanStand) {
  const SampleCase& c = GetParam();
  NavScene scene(c.arena());
  ASSERT_TRUE(scene.nav().built());
  // Starts far outside the arena, so a call that returned true without writing the point would
  // fail the distance check below.
  Vec3 onMesh(99.0f);
  EXPECT_EQ(scene.nav().SamplePosition(c.near, c.maxDistance, &onMesh), c.found);
  if (c.found) {
    EXPECT_LE(glm::distance(c.near, onMesh), c.maxDistance);
    EXPECT_NEAR(onMesh.y, 0.0f, 0.02f);  // on the floor's top
  }
}

// The reach decides several cases. At x = 1.2 the wall's face is 0.2 away and the mesh starts near
// 1.5, beyond a reach of 0.1, while x = 2 is clear. At x = 9.75 the mesh ended near 9.5. Over the
// hole the nearest mesh is about 2.5 away, so a reach of 1 fails and 3.5 succeeds.
INSTANTIATE_TEST_SUITE_P(
    Nav, NavWorldSampleTest,
    ::testing::Values(
        SampleCase{"OpenFloor", WalledArena, Vec3(-5.0f, 0.0f, -5.0f), 0.2f, true},
        SampleCase{"AboveTheFloor", WalledArena, Vec3(-5.0f, 1.0f, -5.0f), 1.2f, true},
        SampleCase{"InsideTheWall", WalledArena, Vec3(0.0f, 0.0f, 0.0f), 0.5f, false},
        SampleCase{"OnTopOfTheWall", WalledArena, Vec3(0.0f, 2.0f, 0.0f), 0.5f, false},
        SampleCase{"InsideATallPillar", PillarArena, Vec3(0.0f, 0.0f, 0.0f), 0.5f, false},
        SampleCase{"OnTopOfATallPillar", PillarArena, Vec3(0.0f, 4.0f, 0.0f), 0.5f, false},
        SampleCase{"TooCloseToTheWall", WalledArena, Vec3(1.2f, 0.0f, 0.0f), 0.1f, false},
        SampleCase{"JustClearOfTheWall", WalledArena, Vec3(2.0f, 0.0f, 0.0f), 0.1f, true},
        SampleCase{"TooCloseToTheEdge", WalledArena, Vec3(9.75f, 0.0f, 0.0f), 0.1f, false},
        SampleCase{"BeyondTheEdge", WalledArena, Vec3(11.0f, 0.0f, 0.0f), 1.0f, false},
        SampleCase{"OverTheHole", HoledArena, Vec3(0.0f, 0.0f, 0.0f), 1.0f, false},
        SampleCase{"OverTheHoleReachingItsRim", HoledArena, Vec3(0.0f, 0.0f, 0.0f), 3.5f, true}),
    [](const auto& info) { return info.param.name; });

TEST(NavWorldTest, FindPathGoesAroundTheWall) {
  NavScene scene(WalledArena());
  const Vec3 from(-6.0f, 0.0f, 0.0f), to(6.0f, 0.0f, 0.0f);
  std::vector<Vec3> corners;
  ASSERT_TRUE(scene.nav().FindPath(from, to, &corners));
  // The straight line would cross the wall, so there must be at least one bend between the two
  // ends.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_LT(glm::distance(corners.front(), from), 0.05f);
  EXPECT_LT(glm::distance(corners.back(), to), 0.05f);
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    const Vec3 a = corners[i - 1], b = corners[i];
    length += glm::distance(a, b);
    // Checks 101 points along every leg. Corners that are clear of the wall are not enough, since
    // the line between two of them could still cut across it.
    for (int k = 0; k <= 100; ++k)
      ASSERT_GT(WallDistance(glm::mix(a, b, static_cast<float>(k) / 100.0f)), kLeastWallClearance)
          << "leg " << i;
  }
  // Round the wall's end, 4.5 units off the straight line: at least 2 * hypot(6, 4.5).
  EXPECT_GT(length, 14.5f);
}

TEST(NavWorldTest, FindPathToUnreachableFloorEndsAtTheNearestReachablePoint) {
  NavScene scene(SplitArena());
  std::vector<Vec3> corners;
  // False means that the target was not reached, not that there is no result: the corners are
  // still filled in and lead as far as the floor allows.
  EXPECT_FALSE(scene.nav().FindPath(Vec3(-6.0f, 0.0f, 0.0f), Vec3(6.0f, 0.0f, 0.0f), &corners));
  ASSERT_FALSE(corners.empty());
  // The left half ends at x = -2; the mesh stops an agent radius short of that edge.
  EXPECT_NEAR(corners.back().x, -2.5f, 0.25f);
  EXPECT_NEAR(corners.back().z, 0.0f, 0.25f);
}

struct FailedBuildCase {
  std::string name;
  Arena arena;
  // Defaults to the ordinary settings, so a case names them only when they are the reason the
  // build fails.
  platform::NavBuildSettings settings = {};
};
void PrintTo(const FailedBuildCase& c, std::ostream* os) { *os << c.name; }

class NavWorldBuildTest : public ::testing::TestWithParam<FailedBuildCase> {};

TEST_P(NavWorldBuildTest, LeavesNoMeshWhenNothingIsWalkable) {
  // NavScene does not look at the result of Build, so the scene loads all the same and the test
  // can ask the world what is left.
  NavScene scene(GetParam().arena, {}, true, GetParam().settings);
  EXPECT_FALSE(scene.nav().built());
  Vec3 onMesh(0.0f);
  // A reach of 100 spans the whole arena, so false can only mean that there is no mesh, not that
  // it was too far away.
  EXPECT_FALSE(scene.nav().SamplePosition(Vec3(0.0f), 100.0f, &onMesh));
  std::vector<Vec3> corners;
  EXPECT_FALSE(scene.nav().FindPath(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), &corners));
}

// The cases fail for different reasons: no floor at all, a floor 0.8 wide for an agent 1 across,
// an obstacle 22 x 22 over the whole 20 x 20 floor, and two settings no mesh can be baked with.
// Each must end as a failed build that leaves the world able to answer queries.
INSTANTIATE_TEST_SUITE_P(
    Nav, NavWorldBuildTest,
    ::testing::Values(FailedBuildCase{"NoBoxes", {}},
                      FailedBuildCase{"FloorNarrowerThanAnAgent",
                                      {{Box(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.4f, 0.5f, 0.4f))}, {}}},
                      FailedBuildCase{
                          "FloorCoveredByAnObstacle",
                          {{Floor()}, {Box(Vec3(0.0f, 0.5f, 0.0f), Vec3(11.0f, 1.0f, 11.0f))}}},
                      FailedBuildCase{"NoCellSize", WalledArena(), {.cellSize = 0.0f}},
                      FailedBuildCase{"UprightSlopes", WalledArena(), {.agentMaxSlope = 90.0f}}),
    [](const auto& info) { return info.param.name; });

TEST(NavWorldTest, BakesEvenWhenAskedForNoDetailSamples) {
  platform::NavBuildSettings settings;
  // Unlike a cell size of 0, a zero here is a valid request and the bake must go through.
  settings.detailSampleDistance = 0.0f;
  NavScene scene(WalledArena(), {}, true, settings);
  EXPECT_TRUE(scene.nav().built());
}

TEST(NavWorldTest, BuildingAgainReplacesTheMesh) {
  NavScene scene(WalledArena());
  Vec3 onMesh(0.0f);
  // Shows first that the wall's middle is off the mesh, so that finding it below proves the old
  // mesh is gone.
  ASSERT_FALSE(scene.nav().SamplePosition(Vec3(0.0f), 0.5f, &onMesh));
  ASSERT_TRUE(scene.nav().Build({Floor()}, {}));
  EXPECT_TRUE(scene.nav().SamplePosition(Vec3(0.0f), 0.5f, &onMesh));
}

// A bake is remembered for the next load of the same arena; whatever differs (a box, a setting)
// bakes afresh, and going back bakes the first floor again.
TEST(NavWorldTest, EveryBuildBakesTheFloorItIsGivenNow) {
  NavScene scene(WalledArena());
  // The reach is only 0.2, so the answer is about the point itself and not about some floor
  // nearby.
  const auto standsAt = [&](Vec3 at) {
    Vec3 onMesh(0.0f);
    return scene.nav().SamplePosition(at, 0.2f, &onMesh);
  };
  const Vec3 wallCentre(0.0f), nearTheWall(-2.0f, 0.0f, 0.0f);
  EXPECT_FALSE(standsAt(wallCentre));
  ASSERT_TRUE(scene.nav().Build({Floor()}, {}));
  EXPECT_TRUE(standsAt(wallCentre)) << "no wall now";
  ASSERT_TRUE(scene.nav().Build({Floor()}, {Wall()}));
  EXPECT_FALSE(standsAt(wallCentre)) << "the wall is back";
  NavBox moved = Wall();
  // The wall now covers x from 3 to 5 and leaves the centre free. Just one number differs from the
  // build before, so a remembered bake must be matched by the contents of the boxes and not by
  // their count.
  moved.center.x = 4.0f;
  ASSERT_TRUE(scene.nav().Build({Floor()}, {moved}));
  EXPECT_TRUE(standsAt(wallCentre)) << "the wall moved away";
  ASSERT_TRUE(scene.nav().Build({Floor()}, {Wall()}));
  EXPECT_TRUE(standsAt(nearTheWall));
  platform::NavBuildSettings wide;
  // The point at x = -2 is 1 unit from the wall's face. An agent of radius 0.5 fits there, one of
  // 1.5 has to stay beyond x = -2.5.
  wide.agentRadius = 1.5f;
  ASSERT_TRUE(scene.nav().Build({Floor()}, {Wall()}, wide));
  EXPECT_FALSE(standsAt(nearTheWall)) << "wider agents keep further from the wall";
  // The world reports the settings of the latest build.
  EXPECT_EQ(scene.nav().settings().agentRadius, 1.5f);
}

// A page bakes the mesh a stage a task: the tile is the same bytes as a bake in one go, for a
// mesh that bakes and for floors that leave none.
TEST(NavMeshBakerTest, ABakeInStagesGivesTheBytesOfABakeAtOnce) {
  // The last arena is a floor 0.8 wide, too narrow for an agent, so the comparison also covers a
  // bake that ends with an empty tile. The check on i == 3 below depends on it staying at that
  // index.
  const std::vector<Arena> arenas = {WalledArena(), PillarArena(), HoledArena(),
                                     {{Box(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.4f, 0.5f, 0.4f))}, {}}};
  for (std::size_t i = 0; i < arenas.size(); ++i) {
    const Arena& a = arenas[i];
    platform::NavMeshBaker atOnce({});
    const std::vector<unsigned char> whole = atOnce.Bake(a.floors, a.walls);
    platform::NavMeshBaker staged({});
    // The order is Begin, then Advance until it returns true, then TakeTile for the result.
    staged.Begin(a.floors, a.walls);
    // Starts at 1 because the last Advance returns true and skips the loop's body, yet is a stage
    // as well.
    int stages = 1;
    while (!staged.Advance()) ++stages;
    EXPECT_EQ(staged.TakeTile(), whole) << "arena " << i;
    EXPECT_EQ(whole.empty(), i == 3) << "arena " << i << ": only the floor narrower than an agent has no mesh";
    // Floors that leave no mesh are exempt from the count of stages.
    if (!whole.empty()) {
      EXPECT_GE(stages, 9) << "arena " << i << ": every stage a call of its own";
    }
  }
}

// The world's staged build ends as Build does: a mesh agents can stand on, or none and Failed.
TEST(NavWorldTest, ABuildInStagesSaysWhenTheMeshIsThereOrCannotBe) {
  // Loads with nothing baked, so the staged builds below are the first to give this world a mesh.
  NavScene scene(Arena{}, {}, false);
  using Progress = NavWorld::BuildProgress;
  const auto stagedBuild = [&](const Arena& a) {
    scene.nav().BeginBuild(a.floors, a.walls);
    Progress p = Progress::Baking;
    while (p == Progress::Baking) {
      // This must hold in the second build too, which starts while the first mesh is standing.
      // BeginBuild therefore drops the old mesh at once, and no query is answered from it during
      // the bake.
      EXPECT_FALSE(scene.nav().built());
      p = scene.nav().AdvanceBuild();
    }
    return p;
  };
  EXPECT_EQ(stagedBuild(WalledArena()), Progress::Built);
  Vec3 onMesh(0.0f);
  EXPECT_TRUE(scene.nav().SamplePosition(Vec3(-3.0f, 0.0f, 0.0f), 0.5f, &onMesh));
  // The earlier mesh must not come back when this build fails: the world ends without one.
  EXPECT_EQ(stagedBuild({{Box(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.4f, 0.5f, 0.4f))}, {}}), Progress::Failed);
  EXPECT_FALSE(scene.nav().built());
  EXPECT_EQ(scene.nav().AdvanceBuild(), Progress::Failed) << "asked again, the answer stands";
}

TEST(NavWorldTest, FloorTiltedAsARampCarriesAgentsUpIt) {
  // A ramp tilted 20 degrees about z, rising toward +x, its low end dipping into the floor.
  const Quat tilt = platform::EulerDegrees(0.0f, 0.0f, 20.0f);
  // The ramp's top face begins near x = 8.1 at a height of -0.4 and passes height 0 at about x =
  // 9.2. The floor reaches to x = 10, so the two surfaces meet and the mesh can join them.
  const NavBox ramp{Vec3(12.0f, 0.5f, 0.0f), Vec3(4.0f, 0.5f, 3.0f), tilt};
  NavScene scene({{Floor(), ramp}, {}});
  ASSERT_TRUE(scene.nav().built());
  Vec3 onMesh(0.0f);
  // The top face at x = 13 is about 1.4 high, so it lies 1.6 below this point and within the reach
  // of 2. The flat floor ends at x = 10 and cannot be what is found.
  ASSERT_TRUE(scene.nav().SamplePosition(Vec3(13.0f, 3.0f, 0.0f), 2.0f, &onMesh));
  // The ramp's top face through its centre line: y = 0.5 + 0.5 / cos(20) + (x - 12) tan(20).
  const float rad = glm::radians(20.0f);
  EXPECT_NEAR(onMesh.y, 0.5f + 0.5f / std::cos(rad) + (onMesh.x - 12.0f) * std::tan(rad), 0.2f);
  std::vector<Vec3> corners;
  // Starts out on the flat floor, so true means that the mesh runs on from the floor to the ramp
  // without a break.
  EXPECT_TRUE(scene.nav().FindPath(Vec3(-5.0f, 0.0f, 0.0f), onMesh, &corners));
}

// --- Agents --------------------------------------------------------------------------------

struct WalkCase {
  std::string name;
  float stoppingDistance;
  float baseOffset;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class NavAgentWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(NavAgentWalkTest, WalksAroundTheWallToItsDestination) {
  const float stop = GetParam().stoppingDistance;
  // The object sits this far above the mesh. The offset is added to the start and taken off again
  // before positions are compared with the target on the floor.
  const Vec3 raise(0.0f, GetParam().baseOffset, 0.0f);
  const Vec3 target(6.0f, 0.0f, 0.0f);
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) {
    NavAgentSettings s;
    s.stoppingDistance = stop;
    s.baseOffset = raise.y;
    agent = &Spawn(e, Vec3(-6.0f, 0.0f, 0.0f) + raise, s);
    agent->SetDestination(target);
  });
  // Stays at -1 if the agent never arrives, which the check after the run turns into a failure.
  int arrivedAt = -1;
  float closestToWall = 100.0f;
  scene.Run(600, [&](int frame) {
    closestToWall = std::min(closestToWall, WallDistance(PositionOf(*agent)));
    // An agent drops its path on arrival, so the first frame without one is the time of arrival.
    // Later frames leave it alone.
    if (arrivedAt < 0 && !agent->hasPath()) arrivedAt = frame;
  });
  EXPECT_GT(closestToWall, kLeastWallClearance);
  // About 15.5 units of path at 3.5 units per second, with speeding up and braking.
  ASSERT_GE(arrivedAt, 0);
  // Six seconds, against about 4.4 for the distance at full speed.
  EXPECT_LT(arrivedAt, 6 * 60);
  const float left = glm::distance(PositionOf(*agent) - raise, target);
  EXPECT_LE(left, stop + 0.1f);
  EXPECT_GE(left, stop - 0.25f);  // it stops short rather than walk on to the point
  // The remaining distance is still reported after the path is gone, and for an agent that stops
  // short it is the gap it kept.
  EXPECT_NEAR(agent->remainingDistance(), left, 0.05f);
  EXPECT_LT(glm::length(agent->velocity()), 0.05f);
  EXPECT_NEAR(PositionOf(*agent).y, raise.y, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Nav, NavAgentWalkTest,
                         ::testing::Values(WalkCase{"ToThePoint", 0.0f, 0.0f},
                                           WalkCase{"StoppingShort", 1.5f, 0.0f},
                                           // Its pivot at its middle, 0.9 above its feet.
                                           WalkCase{"RaisedByABaseOffset", 0.0f, 0.9f}),
                         [](const auto& info) { return info.param.name; });

class NavAgentSpeedTest : public ::testing::TestWithParam<float> {};

TEST_P(NavAgentSpeedTest, NeverMovesFasterThanItsSpeed) {
  const float speed = GetParam();
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) {
    NavAgentSettings s;
    s.speed = speed;
    agent = &Spawn(e, Vec3(-6.0f, 0.0f, -8.0f), s);
    agent->SetDestination(Vec3(6.0f, 0.0f, 8.0f));
  });
  Vec3 last = PositionOf(*agent);
  float fastest = 0.0f;
  scene.Run(300, [&](int) {
    const Vec3 now = PositionOf(*agent);
    // Measures what the object really moved in a frame and does not rely on the velocity the agent
    // reports.
    fastest = std::max(fastest, glm::distance(now, last));
    last = now;
  });
  EXPECT_LE(fastest, speed * kFrame + 1e-4f);
  // The upper limit alone would also pass for an agent that stood still.
  EXPECT_GE(fastest, 0.95f * speed * kFrame);  // and it does reach that speed
}

INSTANTIATE_TEST_SUITE_P(Nav, NavAgentSpeedTest, ::testing::Values(1.5f, 3.5f, 6.0f));

TEST(NavAgentTest, SlowsDownWhenItsSpeedIsLowered) {
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) {
    // The way is 18 units, straight and clear of the wall. The whole test lasts 150 frames, at
    // most 8.75 units at full speed, so braking at the end of the path cannot be mistaken for the
    // lowered speed.
    agent = &Spawn(e, Vec3(-9.0f, 0.0f, -8.0f));
    agent->SetDestination(Vec3(9.0f, 0.0f, -8.0f));
  });
  scene.Run(60);
  ASSERT_GT(Flat(agent->velocity()), 3.0f);
  // Changes a copy of the present settings, so everything except the speed stays as it was.
  platform::NavAgentSettings slower = agent->settings();
  slower.speed = 1.0f;
  agent->SetSettings(slower);
  EXPECT_FLOAT_EQ(agent->settings().speed, 1.0f);
  scene.Run(30);  // braking from 3.5 to 1 at 8 units/s² takes under a third of a second
  Vec3 last = PositionOf(*agent);
  scene.Run(60, [&](int) {
    const Vec3 now = PositionOf(*agent);
    EXPECT_LE(glm::distance(now, last), 1.0f * kFrame + 1e-4f);
    last = now;
  });
  EXPECT_NEAR(Flat(agent->velocity()), 1.0f, 0.01f);
}

TEST(NavAgentTest, HaltsAtOnceWhenDisabledAndResumesWhenEnabled) {
  const Vec3 target(6.0f, 0.0f, 0.0f);
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) {
    agent = &Spawn(e, Vec3(-6.0f, 0.0f, 0.0f));
    agent->SetDestination(target);
  });
  scene.Run(60);
  ASSERT_GT(Flat(agent->velocity()), 1.0f);
  agent->SetEnabled(false);
  // No frame has run since the agent was disabled, so the halt has to happen inside SetEnabled.
  EXPECT_EQ(agent->velocity(), Vec3(0.0f));
  EXPECT_FALSE(agent->hasPath());
  const Vec3 haltedAt = PositionOf(*agent);
  // Exact equality: a disabled agent must not glide on or settle by even a small amount.
  scene.Run(60, [&](int) { ASSERT_EQ(PositionOf(*agent), haltedAt); });

  agent->SetEnabled(true);
  // The destination outlives the disabling, and the path is back at once without a new
  // SetDestination.
  EXPECT_TRUE(agent->hasPath());
  EXPECT_LT(glm::distance(agent->destination(), target), 1e-3f);
  scene.Run(1);
  EXPECT_LE(glm::distance(PositionOf(*agent), haltedAt),
            3.5f * kFrame + 1e-4f);  // from where it stood
  scene.Run(600);
  EXPECT_LT(glm::distance(PositionOf(*agent), target), 0.1f);
}

TEST(NavAgentTest, DestinationSetWhileDisabledIsTakenUpWhenEnabled) {
  const Vec3 start(-6.0f, 0.0f, -8.0f), target(6.0f, 0.0f, -8.0f);
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) { agent = &Spawn(e, start); });
  agent->SetEnabled(false);
  // The request is kept although the agent is not on the mesh to act on it, and it takes effect on
  // enabling.
  agent->SetDestination(target);
  scene.Run(60);
  EXPECT_EQ(PositionOf(*agent), start);
  agent->SetEnabled(true);
  // Five seconds for 12 units, which take about 3.5 at full speed.
  scene.Run(300);
  EXPECT_LT(glm::distance(PositionOf(*agent), target), 0.1f);
}

TEST(NavAgentTest, StandsStillWhileItsObjectIsInactive) {
  const Vec3 target(6.0f, 0.0f, -8.0f);
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) {
    agent = &Spawn(e, Vec3(-6.0f, 0.0f, -8.0f));
    agent->SetDestination(target);
  });
  scene.Run(30);
  agent->object().SetActive(false);
  // The agent is given one frame to take the change in before its position is recorded. From then
  // on it may not move at all.
  scene.Run(1);
  const Vec3 stoodAt = PositionOf(*agent);
  scene.Run(60, [&](int) { ASSERT_EQ(PositionOf(*agent), stoodAt); });
  // An inactive agent gives up its place on the mesh and has to join again when its object is
  // active.
  EXPECT_FALSE(agent->isOnNavMesh());
  agent->object().SetActive(true);
  scene.Run(300);
  EXPECT_LT(glm::distance(PositionOf(*agent), target), 0.1f);
}

// A rival asks for the same point every frame; where it lands is remembered for the mesh it
// landed on. A new mesh places the same request afresh, and so does a new request.
TEST(NavAgentTest, TheSameDestinationAskedAgainLandsWhereTheMeshOfNowPutsIt) {
  NavAgent* agent = nullptr;
  // A point inside the wall and slightly left of its middle, so the nearest floor is on the left:
  // about 1.4 away against 1.6 on the right. At x = 0 the two sides would tie.
  const Vec3 inTheWall(-0.1f, 0.0f, 0.0f), clear(-6.0f, 0.0f, 5.0f);
  NavScene scene(WalledArena(), [&](Engine& e) { agent = &Spawn(e, Vec3(-6.0f, 0.0f, -6.0f)); });
  // Asks, lets one frame run and reads back where the request was placed, which need not be the
  // point asked for.
  const auto ask = [&](Vec3 target) {
    agent->SetDestination(target);
    scene.Run(1);
    return agent->destination();
  };
  const Vec3 besideTheWall = ask(inTheWall);
  EXPECT_LT(besideTheWall.x, -1.0f) << "placed outside the wall";
  EXPECT_EQ(ask(inTheWall), besideTheWall) << "the same request, the same place";
  EXPECT_LT(glm::distance(ask(clear), clear), 0.01f) << "a new request";
  // The request and the agent stay the same and only the mesh changes. A remembered place that
  // ignored the mesh would still give the point beside the old wall.
  ASSERT_TRUE(scene.nav().Build({Floor()}, {}));
  EXPECT_LT(glm::distance(ask(inTheWall), inTheWall), 0.01f) << "no wall on the new mesh";
  // The same boxes again must give exactly the same place as the first time, which also holds the
  // repeated bake to the same mesh.
  ASSERT_TRUE(scene.nav().Build({Floor()}, {Wall()}));
  EXPECT_EQ(ask(inTheWall), besideTheWall) << "the wall is back";
}

struct OffMeshCase {
  std::string name;
  Arena (*arena)();
  Vec3 start;
  Vec3 target;
  // Where the agent should come to rest, as opposed to the target it was given.
  Vec3 expectedEnd;
};
void PrintTo(const OffMeshCase& c, std::ostream* os) { *os << c.name; }

class NavAgentOffMeshTest : public ::testing::TestWithParam<OffMeshCase> {};

TEST_P(NavAgentOffMeshTest, DestinationOffTheMeshLeadsToTheNearestReachablePoint) {
  const OffMeshCase& c = GetParam();
  NavAgent* agent = nullptr;
  NavScene scene(c.arena(), [&](Engine& e) {
    agent = &Spawn(e, c.start);
    agent->SetDestination(c.target);
  });
  scene.Run(600);
  // The agent counts as arrived at the nearest reachable point and does not keep a path towards a
  // target it can never stand on.
  EXPECT_FALSE(agent->hasPath());
  EXPECT_LT(Flat(PositionOf(*agent) - c.expectedEnd), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(
    Nav, NavAgentOffMeshTest,
    ::testing::Values(
        // The floor ends at x = 10; the mesh an agent radius (and a cell) short of it.
        OffMeshCase{"BeyondTheEdge", WalledArena, Vec3(-6.0f, 0.0f, -8.0f),
                    Vec3(15.0f, 0.0f, -8.0f), Vec3(9.45f, 0.0f, -8.0f)},
        // The wall's faces are at x = -1 and 1; either side is as near.
        OffMeshCase{"InsideTheWall", WalledArena, Vec3(-6.0f, 0.0f, 0.0f), Vec3(-0.1f, 0.0f, 0.0f),
                    Vec3(-1.5f, 0.0f, 0.0f)},
        // The other half of the floor cannot be reached: the near edge of the gap can.
        OffMeshCase{"AcrossTheGap", SplitArena, Vec3(-6.0f, 0.0f, 0.0f), Vec3(6.0f, 0.0f, 0.0f),
                    Vec3(-2.45f, 0.0f, 0.0f)}),
    [](const auto& info) { return info.param.name; });

TEST(NavAgentTest, JoinsTheMeshOnceItIsBuilt) {
  const Vec3 start(-6.0f, 0.0f, -8.0f), target(6.0f, 0.0f, -8.0f);
  NavAgent* agent = nullptr;
  // The false at the end leaves the arena unbaked, so the agent exists and has a destination
  // before there is any mesh.
  NavScene scene(
      WalledArena(),
      [&](Engine& e) {
        agent = &Spawn(e, start);
        agent->SetDestination(target);
      },
      false);
  scene.Run(30);
  EXPECT_FALSE(agent->isOnNavMesh());
  // With no mesh the agent leaves its object exactly where it was placed.
  EXPECT_EQ(PositionOf(*agent), start);
  // Nothing is said to the agent here. It has to notice the new mesh by itself and set off for the
  // destination it was given during setup.
  ASSERT_TRUE(scene.nav().Build({Floor()}, {Wall()}));
  scene.Run(300);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_LT(glm::distance(PositionOf(*agent), target), 0.1f);
}

struct MoveCase {
  std::string name;
  Vec3 offset;
  // Whether the agent accepts the place its object was moved to, or puts the object back on its
  // own track.
  bool followsTheObject;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class NavAgentMovedTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(NavAgentMovedTest, FollowsItsObjectOnlyWhenGameCodeMovesItFar) {
  const MoveCase& c = GetParam();
  const Vec3 target(6.0f, 0.0f, -8.0f);
  NavAgent* agent = nullptr;
  NavScene scene(WalledArena(), [&](Engine& e) {
    agent = &Spawn(e, Vec3(-6.0f, 0.0f, -8.0f));
    agent->SetDestination(target);
  });
  scene.Run(60);
  const Vec3 before = PositionOf(*agent);
  const Vec3 moved = before + c.offset;
  agent->object().transform().SetPosition(moved);
  scene.Run(1);
  // A shift of 0.3 is undone, so the agent goes on from where it was. One of about 6.3 units is
  // taken as its new place. Either way it may be no further from there than one frame's walk.
  const Vec3 from = c.followsTheObject ? moved : before;
  EXPECT_LE(glm::distance(PositionOf(*agent), from), 3.5f * kFrame + 1e-4f);
  // The destination survives the move, so the agent finds a new way without being asked again.
  scene.Run(600);
  EXPECT_LT(glm::distance(PositionOf(*agent), target), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Nav, NavAgentMovedTest,
                         ::testing::Values(MoveCase{"Nudged", Vec3(0.0f, 0.0f, 0.3f), false},
                                           MoveCase{"KnockedBack", Vec3(-2.0f, 0.0f, 6.0f), true}),
                         [](const auto& info) { return info.param.name; });

class NavAgentTurnTest : public ::testing::TestWithParam<bool> {};

TEST_P(NavAgentTurnTest, TurnsToFaceItsWayAtItsAngularSpeed) {
  const bool turns = GetParam();
  NavAgent* agent = nullptr;
  // It starts facing -x, away from its way along +x.
  const Quat facingBack = platform::EulerDegrees(0.0f, -90.0f, 0.0f);
  NavScene scene(WalledArena(), [&](Engine& e) {
    NavAgentSettings s;
    s.updateRotation = turns;
    agent = &Spawn(e, Vec3(-8.0f, 0.0f, -8.0f), s);
    agent->object().transform().SetRotation(facingBack);
    agent->SetDestination(Vec3(8.0f, 0.0f, -8.0f));
  });
  // The angle about the vertical axis: 0 when facing +z, a quarter turn when facing +x.
  auto heading = [&] {
    const Vec3 f = agent->object().transform().Forward();
    return std::atan2(f.x, f.z);
  };
  float last = heading();
  float fastestTurn = 0.0f;
  scene.Run(150, [&](int) {
    const float now = heading();
    // The difference is wrapped into half a turn either way. Going from 3.1 to -3.1 is a turn of
    // about 0.08, but the plain difference would read 6.2.
    fastestTurn =
        std::max(fastestTurn, std::abs(std::remainder(now - last, 2.0f * glm::pi<float>())));
    last = now;
    EXPECT_NEAR(agent->object().transform().Up().y, 1.0f, 1e-5f);  // it stays upright
  });
  if (!turns) {
    // With turning switched off the rotation must be exactly the one set, though the agent has
    // been walking all the while.
    EXPECT_EQ(agent->object().transform().Rotation(), facingBack);
    return;
  }
  // The default of 120 degrees a second is 2 degrees a frame. Facing about takes at least 1.5 s of
  // the 2.5 s that were run.
  EXPECT_LE(fastestTurn, glm::radians(120.0f) * kFrame + 1e-4f);
  EXPECT_GE(fastestTurn, 0.9f * glm::radians(120.0f) * kFrame);
  // The velocity is flattened so that only the heading counts. The agent is still under way here,
  // since 16 units take over 4.5 s, so there is a direction to normalize.
  const Vec3 way = glm::normalize(Vec3(agent->velocity().x, 0.0f, agent->velocity().z));
  EXPECT_GT(glm::dot(agent->object().transform().Forward(), way), 0.99f);
}

INSTANTIATE_TEST_SUITE_P(Nav, NavAgentTurnTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Turning" : "NotTurning"; });

TEST(NavAgentTest, AgentsBeyondTheCrowdSizeWaitForRoom) {
  platform::NavBuildSettings settings;
  // Room for a single agent. The first takes it, and the second must stand where it was put,
  // keeping its destination.
  settings.maxAgents = 1;
  NavAgent* first = nullptr;
  NavAgent* second = nullptr;
  const Vec3 secondStart(-6.0f, 0.0f, 8.0f), secondTarget(6.0f, 0.0f, 8.0f);
  NavScene scene(
      WalledArena(),
      [&](Engine& e) {
        first = &Spawn(e, Vec3(-6.0f, 0.0f, -8.0f), {}, "first");
        first->SetDestination(Vec3(6.0f, 0.0f, -8.0f));
        second = &Spawn(e, secondStart, {}, "second");
        second->SetDestination(secondTarget);
      },
      true, settings);
  scene.Run(30);
  EXPECT_TRUE(first->isOnNavMesh());
  EXPECT_FALSE(second->isOnNavMesh());
  EXPECT_EQ(PositionOf(*second), secondStart);
  // Takes effect at the end of the next frame and frees the only place. The second agent then has
  // to join and walk without being told.
  scene.engine().Destroy(first->object());
  scene.Run(300);
  EXPECT_LT(glm::distance(PositionOf(*second), secondTarget), 0.1f);
}

/// Three agents crossing paths round the wall; every position and rotation of every frame.
std::vector<float> CrowdRun() {
  std::vector<NavAgent*> agents;
  NavScene scene(WalledArena(), [&](Engine& e) {
    const Vec3 starts[] = {{-6, 0, -6}, {6, 0, -6}, {-6, 0, 6}};
    const Vec3 targets[] = {{6, 0, 6}, {-6, 0, 6}, {6, 0, -6}};
    // Starts and targets pair up by index, and the order of spawning is the order of the agents
    // within each frame of the trace.
    for (int i = 0; i < 3; ++i) {
      agents.push_back(&Spawn(e, starts[i]));
      agents.back()->SetDestination(targets[i]);
    }
  });
  std::vector<float> trace;
  scene.Run(400, [&](int) {
    for (const NavAgent* a : agents) {
      const Vec3 p = PositionOf(*a);
      const Quat q = a->object().transform().Rotation();
      // Seven numbers an agent, so 21 a frame for the three of them. The last check of the test
      // below counts on this layout.
      trace.insert(trace.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
  });
  return trace;
}

TEST(NavAgentTest, IdenticalRunsGiveBitIdenticalPlacements) {
  const std::vector<float> first = CrowdRun();
  const std::vector<float> second = CrowdRun();
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes and not values, so even a zero of the other sign would count as a difference.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The agents did walk: the first one's final place is far from its start.
  const std::size_t last = first.size() - 21;
  // The final frame is the last 21 numbers, and it opens with the first agent's x, y and z. That
  // agent started at (-6, -6), so adding 6 to x and z gives its way from there, about 17 if it
  // reached (6, 6). Without this check, two runs in which nobody moved would pass as identical.
  EXPECT_GT(std::hypot(first[last] + 6.0f, first[last + 2] + 6.0f), 10.0f);
}

}  // namespace
