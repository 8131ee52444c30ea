#pragma once
// The shapes the scene is drawn with, as plain vertex and index lists: the unit box, the unit
// ground quad, the unit sphere, and capsules of any proportion. No GL here.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace presentation {

struct MeshVertex {
  platform::Vec3 position;
  platform::Vec3 normal;
};

/// Triangles: three indices each into `vertices`.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

/// The unit box, -0.5..0.5 on each axis, a flat normal per face.
MeshData BoxData();
/// The unit quad in the x-z plane, facing up.
MeshData PlaneData();
/// The sphere of diameter 1.
MeshData SphereData();
/// A capsule standing along y that fills a box of `size` [world units].
MeshData CapsuleData(platform::Vec3 size);

}  // namespace presentation
