#pragma once
// The navigation mesh of the loaded scene and the agents that walk it.
//
// The scene assembly hands Build() the floor boxes and the obstacle boxes; the mesh is baked once
// as a single tile, shrunk by the agent radius around walls, obstacles and edges. Agents
// (NavAgent components) join the crowd once the mesh exists and their object is active; every
// frame, after the per-frame steps, Update() moves them and writes their placement back to their
// objects, in the order the agents were created.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Engine;
class NavAgent;
class NavMeshBaker;

/// An oriented box in world space.
struct NavBox {
  Vec3 center{0.0f};       ///< [world units]
  Vec3 halfExtents{0.5f};  ///< Half the size along the box's own axes [world units].
  Quat rotation = IdentityRotation();
};

/// How the mesh is baked and how many agents it carries.
struct NavBuildSettings {
  /// The largest grid a bake takes on [cells]: past it Build fails.
  static constexpr long long kMostGridCells = 1LL << 21;
  /// The cells of the grid over walkable ground `width` × `depth` [world units] in cells of
  /// `cellSize` [world units], as a double so that any size can be compared with the bound.
  static double GridCells(double width, double depth, double cellSize) {
    return (width / cellSize + 1.0) * (depth / cellSize + 1.0);
  }
  float cellSize = 0.1f;          ///< Horizontal voxel size [world units].
  float cellHeight = 0.1f;        ///< Vertical voxel size [world units].
  float agentRadius = 0.5f;       ///< The mesh keeps this far from walls and edges [world units].
  float agentHeight = 2.0f;       ///< Least headroom that still counts as walkable [world units].
  float agentMaxClimb = 0.4f;     ///< Highest step an agent walks up [world units].
  float agentMaxSlope = 45.0f;    ///< Steepest walkable floor [degrees].
  float maxEdgeLength = 12.0f;    ///< Longest outline edge of a polygon [world units].
  float maxEdgeError = 1.3f;      ///< How far outlines may stray from the voxels [cells].
  float minRegionSize = 8.0f;     ///< Islands smaller than this squared are dropped [cells].
  float mergeRegionSize = 20.0f;  ///< Regions smaller than this squared join others [cells].
  float detailSampleDistance = 6.0f;  ///< Height step of the detail mesh [cells, at least 0.9].
  float detailMaxError = 1.0f;        ///< Height error of the detail mesh [cell heights].
  int maxAgents = 32;                 ///< Agents beyond this many do not join the crowd.
  float placementRange = 2.0f;        ///< Farthest off the mesh an object may join [world units].
};

class NavWorld {
 public:
  explicit NavWorld(Engine& engine);
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;
  ~NavWorld();

  // --- The mesh -------------------------------------------------------------------------
  /// Bakes the mesh over the tops of `walkable` boxes, carved by solid `obstacles`; replaces any
  /// earlier mesh. False (and no mesh) when nothing walkable is left or a setting is out of range.
  bool Build(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles,
             const NavBuildSettings& settings = {});
  /// The same bake in stages, one a call of AdvanceBuild, for a host that must stay responsive
  /// (the mesh comes out bit for bit as Build's).
  enum class BuildProgress { Baking, Built, Failed };
  void BeginBuild(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles,
                  const NavBuildSettings& settings = {});
  BuildProgress AdvanceBuild();
  /// A mesh is baked and agents can join it.
  bool built() const;
  /// The settings of the last Build.
  const NavBuildSettings& settings() const { return settings_; }
  /// The point of the mesh nearest `near` within `maxDistance` [world units], if there is one.
  bool SamplePosition(Vec3 near, float maxDistance, Vec3* onMesh) const;
  /// The path corners from the mesh point nearest `from` toward the mesh point nearest `to`
  /// (both ends included). True when the path reaches it; false with a partial path to the
  /// nearest reachable point, or with no corners when either end is far from any mesh.
  bool FindPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners) const;

  // --- Agents ---------------------------------------------------------------------------
  /// Moves every enabled agent by one frame of `seconds` and places their objects.
  void Update(float seconds);
  /// The registered agents, in creation order.
  const std::vector<NavAgent*>& agents() const { return agents_; }

 private:
  friend class NavAgent;
  struct Impl;

  // Calls from NavAgent.
  void Register(NavAgent& agent);
  void Unregister(NavAgent& agent);
  void Refresh(NavAgent& agent);
  void RequestDestination(NavAgent& agent);
  void ApplySettings(NavAgent& agent);

  // Steps of a frame.
  void SyncMembership(NavAgent& agent);
  void FollowTeleport(NavAgent& agent);
  void PlaceObject(NavAgent& agent, float seconds);
  void TrackArrival(NavAgent& agent);

  void Join(NavAgent& agent);
  void Leave(NavAgent& agent);
  void Brake(NavAgent& agent, Vec3 at);
  void TurnObject(NavAgent& agent, float seconds);
  bool ProjectDestination(NavAgent& agent);
  void SendDestination(NavAgent& agent);

  // The mesh, the query and the crowd over a baked tile; false when there is none.
  bool MakeMesh(const std::vector<unsigned char>& tile);

  Engine& engine_;
  NavBuildSettings settings_;
  // The bake under way (none when an earlier one of the same boxes is kept) and its inputs.
  std::unique_ptr<NavMeshBaker> baker_;
  std::vector<NavBox> bakeWalkable_, bakeObstacles_;
  bool baking_ = false;
  // Which mesh this is among every mesh built in the process; 0 while none is.
  std::uint64_t meshSerial_ = 0;
  std::vector<NavAgent*> agents_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
