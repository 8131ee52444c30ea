#pragma once
// Bakes the navigation mesh of a scene from world boxes: voxelises the floors and the solid
// obstacles, keeps the floor the agents can stand on, shrinks it by the agent radius, and packs
// the resulting polygons into one tile of the navigation library's own format.
//
// The bake runs in stages (the voxels, the compact field, the distance field, the regions, the
// outlines, the polygons, the detail, the tile), so that a page can run one a task; the bytes
// come out the same however it is run.
#include <memory>
#include <vector>

#include "platform/nav/nav_world.h"

namespace platform {

class NavMeshBaker {
 public:
  explicit NavMeshBaker(const NavBuildSettings& settings);
  NavMeshBaker(const NavMeshBaker&) = delete;
  NavMeshBaker& operator=(const NavMeshBaker&) = delete;
  ~NavMeshBaker();

  /// The tile bytes of the mesh over `walkable`, carved by `obstacles`; empty when nothing
  /// walkable is left: every stage at once.
  std::vector<unsigned char> Bake(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles);

  /// Begins a bake of the mesh over `walkable`, carved by `obstacles`; Advance runs its stages.
  void Begin(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles);
  /// Runs the bake's next stage; true once it is over, its tile then in TakeTile().
  bool Advance();
  /// The tile bytes of the bake that is over (empty when nothing walkable was left).
  std::vector<unsigned char> TakeTile();

 private:
  struct Stages;
  NavBuildSettings settings_;
  std::unique_ptr<Stages> stages_;
};

}  // namespace platform
