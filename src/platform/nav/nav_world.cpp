#include "platform/nav/nav_world.h"

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/portable_math.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_baker.h"

namespace platform {

namespace {

// Game code that moves an agent's object further than this from where the agent put it (a
// knock-back, a respawn) has teleported it: the agent starts again from there.
constexpr float kTeleportDistance = 0.5f;
// An agent this close to its stopping point has arrived and brakes to a halt.
constexpr float kArrivalSlack = 0.02f;
// Below this speed an agent keeps the heading it has rather than turn to a jitter.
constexpr float kTurnSpeed = 0.1f;
// Search nodes, and the longest path in polygons, of the helpers' one-off path queries: an
// arena's mesh has a few hundred polygons.
constexpr int kQueryNodes = 2048;
constexpr int kMaxPathPolys = 256;

struct NavMeshFree {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryFree {
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdFree {
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// The last mesh baked in this process and what it was baked from. Every level plays on the same
// arena, so each scene load after the first (the next level, a restart, the next match of a
// run) takes its mesh from here instead of baking it again. Inputs are compared bit for bit:
// the same bits in give the same bits out.
class LastBake {
 public:
  /// The tile last baked from exactly these inputs, if it was.
  std::optional<std::vector<unsigned char>> Find(const std::vector<NavBox>& walkable,
                                                 const std::vector<NavBox>& obstacles,
                                                 const NavBuildSettings& settings) {
    static_assert(sizeof(NavBox) == 10 * sizeof(float), "a box is ten floats, no padding");
    static_assert(sizeof(NavBuildSettings) == 14 * sizeof(float), "no padding in the settings");
    std::lock_guard<std::mutex> lock(mutex_);
    if (!baked_ || !Same(walkable, walkable_) || !Same(obstacles, obstacles_) ||
        std::memcmp(&settings, &settings_, sizeof settings) != 0)
      return std::nullopt;
    return tile_;
  }

  void Keep(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles,
            const NavBuildSettings& settings, const std::vector<unsigned char>& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    tile_ = tile;
    baked_ = true;
    walkable_ = walkable;
    obstacles_ = obstacles;
    settings_ = settings;
  }

 private:
  static bool Same(const std::vector<NavBox>& a, const std::vector<NavBox>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(NavBox)) == 0);
  }

  std::mutex mutex_;
  std::vector<NavBox> walkable_;
  std::vector<NavBox> obstacles_;
  NavBuildSettings settings_;
  std::vector<unsigned char> tile_;
  bool baked_ = false;
};

LastBake& Baked() {
  static LastBake last;
  return last;
}

const float* Ptr(const Vec3& v) { return &v.x; }
float* Ptr(Vec3& v) { return &v.x; }
Vec3 ToVec3(const float* p) { return Vec3(p[0], p[1], p[2]); }

}  // namespace

struct NavWorld::Impl {
  // Members go in reverse order: the crowd before the query, both before the mesh they use.
  std::unique_ptr<dtNavMesh, NavMeshFree> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryFree> query;
  std::unique_ptr<dtCrowd, CrowdFree> crowd;
  dtQueryFilter filter;
  Vec3 boundsMin{0.0f};
  Vec3 boundsMax{0.0f};
  float searchStart = 1.0f;
  float searchHeight = 2.0f;

  /// The mesh point nearest `p` no further than `range`; boxes widen from small to `range`.
  bool Nearest(Vec3 p, float range, dtPolyRef* ref, Vec3* onMesh) const;
  /// A range that reaches every part of the mesh from `p`.
  float Everywhere(Vec3 p) const;
};

bool NavWorld::Impl::Nearest(Vec3 p, float range, dtPolyRef* ref, Vec3* onMesh) const {
  *ref = 0;
  if (!query || !(range >= 0.0f)) return false;
  float reach = std::min(searchStart, range);
  for (;;) {
    const Vec3 extents(reach, std::max(reach, searchHeight), reach);
    dtPolyRef found = 0;
    Vec3 point(0.0f);
    query->findNearestPoly(Ptr(p), Ptr(extents), &filter, &found, Ptr(point));
    if (found && glm::distance(p, point) <= range) {
      *ref = found;
      *onMesh = point;
      return true;
    }
    if (reach >= range) return false;
    reach = std::min(reach * 4.0f, range);
  }
}

float NavWorld::Impl::Everywhere(Vec3 p) const {
  const Vec3 outside = glm::max(glm::max(boundsMin - p, p - boundsMax), Vec3(0.0f));
  return glm::length(outside) + glm::distance(boundsMin, boundsMax) + 1.0f;
}

NavWorld::NavWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}

NavWorld::~NavWorld() {
  for (NavAgent* agent : agents_) agent->crowdIndex_ = -1;
}

// --- The mesh ------------------------------------------------------------------------------

bool NavWorld::Build(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles,
                     const NavBuildSettings& settings) {
  BeginBuild(walkable, obstacles, settings);
  for (;;) {
    const BuildProgress p = AdvanceBuild();
    if (p != BuildProgress::Baking) return p == BuildProgress::Built;
  }
}

void NavWorld::BeginBuild(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles,
                          const NavBuildSettings& settings) {
  // The old crowd goes with the old mesh; agents rejoin the new one at the next update.
  for (NavAgent* agent : agents_) {
    agent->crowdIndex_ = -1;
    agent->velocity_ = Vec3(0.0f);
    agent->destinationPlaced_ = false;
    agent->stage_ = NavAgent::Stage::FollowingPath;
  }
  impl_ = std::make_unique<Impl>();
  meshSerial_ = 0;
  settings_ = settings;
  settings_.maxAgents = std::max(1, settings_.maxAgents);
  bakeWalkable_ = walkable;
  bakeObstacles_ = obstacles;
  baker_.reset();
  if (!Baked().Find(walkable, obstacles, settings_)) {
    baker_ = std::make_unique<NavMeshBaker>(settings_);
    baker_->Begin(walkable, obstacles);
  }
  baking_ = true;
}

NavWorld::BuildProgress NavWorld::AdvanceBuild() {
  if (!baking_) return built() ? BuildProgress::Built : BuildProgress::Failed;
  if (baker_) {
    if (!baker_->Advance()) return BuildProgress::Baking;
    Baked().Keep(bakeWalkable_, bakeObstacles_, settings_, baker_->TakeTile());
    baker_.reset();
    return BuildProgress::Baking;
  }
  baking_ = false;
  const std::vector<unsigned char> tile = Baked().Find(bakeWalkable_, bakeObstacles_, settings_).value_or(std::vector<unsigned char>{});
  bakeWalkable_.clear();
  bakeObstacles_.clear();
  return MakeMesh(tile) ? BuildProgress::Built : BuildProgress::Failed;
}

bool NavWorld::MakeMesh(const std::vector<unsigned char>& tile) {
  if (tile.empty()) return false;

  std::unique_ptr<dtNavMesh, NavMeshFree> mesh(dtAllocNavMesh());
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
  if (!mesh || !data) {
    dtFree(data);
    return false;
  }
  std::memcpy(data, tile.data(), tile.size());
  if (dtStatusFailed(mesh->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
    dtFree(data);
    return false;
  }
  std::unique_ptr<dtNavMeshQuery, QueryFree> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) return false;
  std::unique_ptr<dtCrowd, CrowdFree> crowd(dtAllocCrowd());
  if (!crowd ||
      !crowd->init(settings_.maxAgents, std::max(settings_.agentRadius, 0.1f), mesh.get()))
    return false;

  const dtMeshTile* t = static_cast<const dtNavMesh*>(mesh.get())->getTile(0);
  impl_->boundsMin = ToVec3(t->header->bmin);
  impl_->boundsMax = ToVec3(t->header->bmax);
  impl_->searchStart = std::max(settings_.agentRadius * 2.0f, 4.0f * settings_.cellSize);
  impl_->searchHeight = settings_.agentHeight;
  impl_->mesh = std::move(mesh);
  impl_->query = std::move(query);
  static std::atomic<std::uint64_t> meshesBuilt{0};
  meshSerial_ = ++meshesBuilt;
  impl_->crowd = std::move(crowd);
  return true;
}

bool NavWorld::built() const { return impl_->crowd != nullptr; }

bool NavWorld::SamplePosition(Vec3 near, float maxDistance, Vec3* onMesh) const {
  if (!built()) return false;
  dtPolyRef ref = 0;
  Vec3 point(0.0f);
  const Vec3 extents(maxDistance);
  impl_->query->findNearestPoly(Ptr(near), Ptr(extents), &impl_->filter, &ref, Ptr(point));
  if (!ref || glm::distance(near, point) > maxDistance) return false;
  if (onMesh) *onMesh = point;
  return true;
}

bool NavWorld::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners) const {
  if (!corners) return false;
  corners->clear();
  if (!built()) return false;
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 start(0.0f), end(0.0f);
  if (!impl_->Nearest(from, settings_.placementRange, &startRef, &start)) return false;
  if (!impl_->Nearest(to, impl_->Everywhere(to), &endRef, &end)) return false;

  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  const dtStatus status = impl_->query->findPath(startRef, endRef, Ptr(start), Ptr(end),
                                                 &impl_->filter, path, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return false;
  const bool complete = path[count - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
  Vec3 goal = end;
  if (path[count - 1] != endRef)
    impl_->query->closestPointOnPoly(path[count - 1], Ptr(end), Ptr(goal), nullptr);

  float points[kMaxPathPolys * 3];
  int pointCount = 0;
  impl_->query->findStraightPath(Ptr(start), Ptr(goal), path, count, points, nullptr, nullptr,
                                 &pointCount, kMaxPathPolys);
  for (int i = 0; i < pointCount; ++i) corners->push_back(ToVec3(points + i * 3));
  return complete;
}

// --- Agents --------------------------------------------------------------------------------

void NavWorld::Register(NavAgent& agent) { agents_.push_back(&agent); }

void NavWorld::Unregister(NavAgent& agent) {
  Leave(agent);
  std::erase(agents_, &agent);
}

void NavWorld::Refresh(NavAgent& agent) { SyncMembership(agent); }

void NavWorld::Update(float seconds) {
  if (!built()) return;
  for (NavAgent* agent : agents_) SyncMembership(*agent);
  for (NavAgent* agent : agents_) FollowTeleport(*agent);
  if (seconds > 0.0f) impl_->crowd->update(seconds, nullptr);
  for (NavAgent* agent : agents_) {
    if (agent->crowdIndex_ < 0) continue;
    TrackArrival(*agent);
    PlaceObject(*agent, seconds);
  }
}

void NavWorld::SyncMembership(NavAgent& agent) {
  const bool wanted = agent.IsActiveAndEnabled();
  if (!wanted && agent.crowdIndex_ >= 0) Leave(agent);
  if (wanted && agent.crowdIndex_ < 0) Join(agent);
}

void NavWorld::FollowTeleport(NavAgent& agent) {
  if (agent.crowdIndex_ < 0) return;
  if (glm::distance(agent.object().transform().Position(), agent.placed_) <= kTeleportDistance)
    return;
  Leave(agent);
  Join(agent);
}

namespace {

dtCrowdAgentParams CrowdParams(const NavAgentSettings& s, float speed) {
  dtCrowdAgentParams p{};
  const float room = std::max(s.radius, 0.1f);
  p.radius = s.radius;
  p.height = s.height;
  p.maxAcceleration = s.acceleration;
  p.maxSpeed = speed;
  // How far it looks for walls and other agents to steer around, and how far ahead it
  // straightens its path: the navigation library's usual multiples of the radius.
  p.collisionQueryRange = room * 12.0f;
  p.pathOptimizationRange = room * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = nullptr;
  return p;
}

/// Length of the rest of the path: through the steering corners, then straight on to the end.
float PathLeft(const dtCrowdAgent& ag, Vec3* end) {
  *end = ToVec3(ag.corridor.getTarget());
  Vec3 at = ToVec3(ag.npos);
  float length = 0.0f;
  bool reachedEnd = false;
  for (int i = 0; i < ag.ncorners; ++i) {
    const Vec3 corner = ToVec3(&ag.cornerVerts[i * 3]);
    length += glm::distance(at, corner);
    at = corner;
    reachedEnd = (ag.cornerFlags[i] & DT_STRAIGHTPATH_END) != 0;
  }
  if (!reachedEnd) length += glm::distance(at, *end);
  return length;
}

// An agent plans its braking at this share of its acceleration: the crowd's velocity trails the
// asked one by a frame, and the spare share lets it catch up instead of overshooting.
constexpr float kBrakingShare = 0.75f;

/// Top speed that still lets it stop within `distance`.
float BrakingSpeed(const NavAgentSettings& s, float distance) {
  const float deceleration = kBrakingShare * s.acceleration;
  return std::min(s.speed, std::sqrt(2.0f * deceleration * std::max(distance, 0.0f)));
}

/// How far it runs on while braking from full speed.
float BrakingDistance(const NavAgentSettings& s) {
  const float deceleration = kBrakingShare * s.acceleration;
  return deceleration > 0.0f ? s.speed * s.speed / (2.0f * deceleration) : 0.0f;
}

}  // namespace

void NavWorld::Join(NavAgent& agent) {
  if (!built() || agent.crowdIndex_ >= 0 || !agent.IsActiveAndEnabled()) return;
  const Vec3 at = agent.object().transform().Position();
  const Vec3 feet = at - Vec3(0.0f, agent.settings_.baseOffset, 0.0f);
  dtPolyRef ref = 0;
  Vec3 onMesh(0.0f);
  if (!impl_->Nearest(feet, settings_.placementRange, &ref, &onMesh)) return;
  const dtCrowdAgentParams params = CrowdParams(agent.settings_, agent.settings_.speed);
  const int index = impl_->crowd->addAgent(Ptr(onMesh), &params);
  if (index < 0) return;
  agent.crowdIndex_ = index;
  agent.placed_ = at;
  agent.velocity_ = Vec3(0.0f);
  agent.stage_ = NavAgent::Stage::FollowingPath;
  if (agent.hasDestination_ && ProjectDestination(agent)) SendDestination(agent);
}

void NavWorld::Leave(NavAgent& agent) {
  if (agent.crowdIndex_ >= 0 && built()) impl_->crowd->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
  agent.velocity_ = Vec3(0.0f);
}

bool NavWorld::ProjectDestination(NavAgent& agent) {
  NavAgent::Projection& last = agent.lastProjection_;
  const bool again = built() && last.mesh == meshSerial_ &&
                     std::memcmp(&last.requested, &agent.requested_, sizeof(Vec3)) == 0;
  if (!again) {
    dtPolyRef ref = 0;
    Vec3 onMesh(0.0f);
    last.mesh = built() ? meshSerial_ : 0;
    last.requested = agent.requested_;
    last.placed = built() && impl_->Nearest(agent.requested_, impl_->Everywhere(agent.requested_),
                                            &ref, &onMesh);
    last.destination = onMesh;
    last.poly = ref;
  }
  if (!last.placed) {
    agent.destination_ = agent.requested_;
    agent.destinationPlaced_ = false;
    return false;
  }
  agent.destination_ = last.destination;
  agent.destinationPoly_ = last.poly;
  agent.destinationPlaced_ = true;
  return true;
}

void NavWorld::RequestDestination(NavAgent& agent) {
  const bool wasPlaced = agent.destinationPlaced_;
  const std::uint32_t oldPoly = agent.destinationPoly_;
  const Vec3 oldDestination = agent.destination_;
  if (!ProjectDestination(agent)) {
    agent.remaining_ = 0.0f;
    return;
  }
  if (agent.crowdIndex_ < 0) return;  // taken up when it joins
  // Rivals repeat the same destination every frame; asking again would restart the path.
  const bool same =
      wasPlaced && oldPoly == agent.destinationPoly_ && oldDestination == agent.destination_;
  if (!same) SendDestination(agent);
}

void NavWorld::SendDestination(NavAgent& agent) {
  const dtCrowdAgentParams params = CrowdParams(agent.settings_, agent.settings_.speed);
  impl_->crowd->updateAgentParameters(agent.crowdIndex_, &params);
  impl_->crowd->requestMoveTarget(agent.crowdIndex_, agent.destinationPoly_,
                                  Ptr(agent.destination_));
  agent.stage_ = NavAgent::Stage::FollowingPath;
  agent.remaining_ =
      glm::distance(ToVec3(impl_->crowd->getAgent(agent.crowdIndex_)->npos), agent.destination_);
}

void NavWorld::ApplySettings(NavAgent& agent) {
  if (agent.crowdIndex_ < 0) return;
  const dtCrowdAgentParams params = CrowdParams(agent.settings_, agent.settings_.speed);
  impl_->crowd->updateAgentParameters(agent.crowdIndex_, &params);
}

void NavWorld::TrackArrival(NavAgent& agent) {
  if (!agent.hasDestination_) return;
  const dtCrowdAgent& ag = *impl_->crowd->getAgent(agent.crowdIndex_);
  const Vec3 at = ToVec3(ag.npos);
  using Stage = NavAgent::Stage;
  if (agent.stage_ != Stage::FollowingPath) {
    agent.remaining_ = glm::distance(at, agent.pathEnd_);
    if (agent.stage_ == Stage::FinalApproach) Brake(agent, at);
    return;
  }
  if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
    // The planner gave up (the mesh changed under the path): plan again from here.
    if (agent.destinationPlaced_) SendDestination(agent);
    return;
  }
  if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) {
    agent.remaining_ = glm::distance(at, agent.destination_);
    return;
  }
  agent.remaining_ = PathLeft(ag, &agent.pathEnd_);
  // The crowd slows an agent down only within two radii of the end, in proportion to the
  // distance left, so it creeps the last stretch; once the end is in a straight line ahead and
  // within braking distance, the agent brakes onto its stopping point by itself.
  const NavAgentSettings& s = agent.settings_;
  const bool endInSight = ag.ncorners == 0 || (ag.cornerFlags[0] & DT_STRAIGHTPATH_END) != 0;
  if (endInSight &&
      agent.remaining_ - s.stoppingDistance <= std::max(BrakingDistance(s), 2.0f * s.radius)) {
    agent.stage_ = Stage::FinalApproach;
    Brake(agent, at);
  }
}

void NavWorld::Brake(NavAgent& agent, Vec3 at) {
  const NavAgentSettings& s = agent.settings_;
  const float left = agent.remaining_ - s.stoppingDistance;
  const Vec3 way(agent.pathEnd_.x - at.x, 0.0f, agent.pathEnd_.z - at.z);
  Vec3 velocity(0.0f);
  if (left <= kArrivalSlack || glm::length(way) < 1e-5f) {
    agent.stage_ = NavAgent::Stage::Arrived;
  } else {
    velocity = glm::normalize(way) * BrakingSpeed(s, left);
  }
  impl_->crowd->requestMoveVelocity(agent.crowdIndex_, Ptr(velocity));
}

void NavWorld::PlaceObject(NavAgent& agent, float seconds) {
  const dtCrowdAgent& ag = *impl_->crowd->getAgent(agent.crowdIndex_);
  const Vec3 at = ToVec3(ag.npos) + Vec3(0.0f, agent.settings_.baseOffset, 0.0f);
  agent.object().transform().SetPosition(at);
  agent.placed_ = at;
  agent.velocity_ = ToVec3(ag.vel);
  TurnObject(agent, seconds);
}

void NavWorld::TurnObject(NavAgent& agent, float seconds) {
  if (!agent.settings_.updateRotation) return;
  const Vec3 heading(agent.velocity_.x, 0.0f, agent.velocity_.z);
  if (glm::length(heading) < kTurnSpeed) return;
  Transform& t = agent.object().transform();
  const Quat rotation = t.Rotation();
  const Vec3 forward = rotation * kWorldForward;
  if (forward.x * forward.x + forward.z * forward.z < 1e-8f) return;
  const float facing = Atan2(forward.x, forward.z);
  const float wanted = Atan2(heading.x, heading.z);
  float turn = std::remainder(wanted - facing, 2.0f * glm::pi<float>());
  const float step = glm::radians(agent.settings_.angularSpeed) * seconds;
  turn = std::clamp(turn, -step, step);
  if (turn == 0.0f) return;
  t.SetRotation(glm::normalize(AngleAxis(turn, kWorldUp) * rotation));
}

}  // namespace platform
