#pragma once
// Bakes the navigation mesh of a scene from world boxes: voxelises the floors and the solid
// obstacles, keeps the floor the agents can stand on, shrinks it by the agent radius, and packs
// the resulting polygons into one tile of the navigation library's own format.
#include <vector>

#include "platform/nav/nav_world.h"

namespace platform {

class NavMeshBaker {
 public:
  explicit NavMeshBaker(const NavBuildSettings& settings) : settings_(settings) {}

  /// The tile bytes of the mesh over `walkable`, carved by `obstacles`; empty when nothing
  /// walkable is left.
  std::vector<unsigned char> Bake(const std::vector<NavBox>& walkable,
                                  const std::vector<NavBox>& obstacles) const;

 private:
  NavBuildSettings settings_;
};

}  // namespace platform
