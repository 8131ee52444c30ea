#include "platform/paint/capsule_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/paint/whole_texel.h"
#include "platform/render/render_texture.h"

namespace platform {

namespace {

// Below this squared length [world units²] a sweep is a single disc.
constexpr float kStillSegment = 1e-10f;

struct Span {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  bool empty() const { return !(lo <= hi); }
  void Join(float a, float b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
};

// The capsule cut along one row, measured from the segment's start.
struct Sweep {
  Vec2 from, delta;
  float length2, length, radius, radius2;
};

// Values of p with lo <= coef * p <= hi; a zero coefficient keeps all or nothing.
bool SolveLinear(float coef, float lo, float hi, float* pLo, float* pHi) {
  if (std::abs(coef) < 1e-20f) {
    *pLo = -std::numeric_limits<float>::infinity();
    *pHi = std::numeric_limits<float>::infinity();
    return lo <= 0.0f && 0.0f <= hi;
  }
  const float a = lo / coef, b = hi / coef;
  *pLo = std::min(a, b);
  *pHi = std::max(a, b);
  return true;
}

void JoinDisc(Vec2 centre, float z, float radius2, Span* span) {
  const float dz = z - centre.y;
  const float left = radius2 - dz * dz;
  if (left < 0.0f) return;
  const float half = std::sqrt(left);
  span->Join(centre.x - half, centre.x + half);
}

// The rectangle swept between the two end discs: projection onto the segment within its length
// and distance from its line within the radius.
void JoinBand(const Sweep& s, float z, Span* span) {
  const float pz = z - s.from.y;
  float aLo, aHi, bLo, bHi;
  if (!SolveLinear(s.delta.x, -pz * s.delta.y, s.length2 - pz * s.delta.y, &aLo, &aHi)) return;
  const float reach = s.radius * s.length;
  if (!SolveLinear(s.delta.y, pz * s.delta.x - reach, pz * s.delta.x + reach, &bLo, &bHi)) return;
  const float lo = std::max(aLo, bLo), hi = std::min(aHi, bHi);
  if (lo <= hi) span->Join(s.from.x + lo, s.from.x + hi);
}

// First and last texel index whose centre lies in [lo, hi] given as texel coordinates, clipped.
// A zero of either sign compares and converts the same.
bool CentresWithin(float lo, float hi, int count, int* first, int* last) {
  const float a = CeilWhole(lo - 0.5f);
  const float b = FloorWhole(hi - 0.5f);
  if (!(a <= b) || b < 0.0f || a > static_cast<float>(count - 1)) return false;
  *first = a < 0.0f ? 0 : static_cast<int>(a);
  *last = b > static_cast<float>(count - 1) ? count - 1 : static_cast<int>(b);
  return true;
}

// One row's span of texels set to the colour, four at a time where the processor can.
void FillSpan(Color32* first, std::size_t count, Color32 color) {
  std::size_t i = 0;
#if defined(__SSE2__)
  std::uint32_t texel;
  static_assert(sizeof texel == sizeof color);
  std::memcpy(&texel, &color, sizeof texel);
  const __m128i four = _mm_set1_epi32(static_cast<int>(texel));
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i), four);
#endif
  for (; i < count; ++i) first[i] = color;
}

// One row of the capsule: the texels [first, last], less those of the start disc [skipFirst,
// skipLast] where it is left alone (an empty disc row has skipFirst > skipLast).
void FillRow(Color32* row, int first, int last, int skipFirst, int skipLast, Color32 color) {
  if (skipFirst > skipLast || skipLast < first || skipFirst > last) {
    FillSpan(row + first, static_cast<std::size_t>(last - first + 1), color);
    return;
  }
  if (first < skipFirst) FillSpan(row + first, static_cast<std::size_t>(skipFirst - first), color);
  if (skipLast < last) FillSpan(row + skipLast + 1, static_cast<std::size_t>(last - skipLast), color);
}

void Fill(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
          Color32 color, bool startDiscPainted) {
  if (!(radius > 0.0f) || !area.valid()) return;
  const float kx = area.texelsPerUnitX(), kz = area.texelsPerUnitZ();
  int rowFirst, rowLast;
  const float zLo = std::min(from.y, to.y) - radius, zHi = std::max(from.y, to.y) + radius;
  if (!CentresWithin((zLo - area.minZ) * kz, (zHi - area.minZ) * kz, surface.height(), &rowFirst,
                     &rowLast))
    return;

  Sweep s;
  s.from = from;
  s.delta = to - from;
  s.length2 = glm::dot(s.delta, s.delta);
  s.length = std::sqrt(s.length2);
  s.radius = radius;
  s.radius2 = radius * radius;
  const bool moving = s.length2 > kStillSegment;

  std::vector<Color32>& pixels = surface.pixels();
  const int width = surface.width();
  for (int row = rowFirst; row <= rowLast; ++row) {
    const float z = area.minZ + (static_cast<float>(row) + 0.5f) / kz;
    Span span;
    JoinDisc(from, z, s.radius2, &span);
    // The start disc's texels on this row, the same ones the last capsule's end disc took.
    int skipFirst = 0, skipLast = -1;
    if (startDiscPainted && !span.empty() &&
        !CentresWithin((span.lo - area.minX) * kx, (span.hi - area.minX) * kx, width, &skipFirst,
                       &skipLast)) {
      skipFirst = 0;
      skipLast = -1;
    }
    if (moving) {
      JoinDisc(to, z, s.radius2, &span);
      JoinBand(s, z, &span);
    }
    if (span.empty()) continue;
    int first, last;
    if (!CentresWithin((span.lo - area.minX) * kx, (span.hi - area.minX) * kx, width, &first,
                       &last))
      continue;
    FillRow(pixels.data() + static_cast<std::size_t>(row) * width, first, last, skipFirst,
            skipLast, color);
  }
  surface.MarkRowsChanged(rowFirst, rowLast + 1);
}

}  // namespace

void FillCapsule(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
                 Color32 color) {
  Fill(surface, area, from, to, radius, color, false);
}

void ExtendCapsule(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
                   Color32 color) {
  Fill(surface, area, from, to, radius, color, true);
}

}  // namespace platform
