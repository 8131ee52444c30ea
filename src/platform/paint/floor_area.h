#pragma once
// Where the painted surface lies on the floor: texel (0, 0) at the floor's smallest x and z,
// columns along +x, rows along +z; each texel covers an equal share of the floor.
#include "platform/core/math.h"

namespace platform {

struct FloorArea {
  /// Corner of the floor with the smallest x and z [world units].
  float minX = 0.0f, minZ = 0.0f;
  /// Extent of the floor along x and z [world units].
  float sizeX = 0.0f, sizeZ = 0.0f;
  /// Size of the surface [texels].
  int width = 0, height = 0;

  /// Whether the area covers some floor with some texels.
  bool valid() const { return sizeX > 0.0f && sizeZ > 0.0f && width > 0 && height > 0; }
  /// Columns per world unit along x.
  float texelsPerUnitX() const { return static_cast<float>(width) / sizeX; }
  /// Rows per world unit along z.
  float texelsPerUnitZ() const { return static_cast<float>(height) / sizeZ; }
  /// The texel under world point `world` (its y is ignored); false off the floor.
  bool WorldToTexel(Vec3 world, int* x, int* y) const;

  friend bool operator==(const FloorArea&, const FloorArea&) = default;
};

}  // namespace platform
