#include "platform/paint/floor_area.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool FloorArea::WorldToTexel(Vec3 world, int* x, int* y) const {
  if (!valid()) return false;
  const float u = (world.x - minX) * texelsPerUnitX();
  const float v = (world.z - minZ) * texelsPerUnitZ();
  // The far edges belong to the last column and row; NaN fails both tests.
  if (!(u >= 0.0f && u <= static_cast<float>(width))) return false;
  if (!(v >= 0.0f && v <= static_cast<float>(height))) return false;
  *x = std::min(static_cast<int>(u), width - 1);
  *y = std::min(static_cast<int>(v), height - 1);
  return true;
}

}  // namespace platform
