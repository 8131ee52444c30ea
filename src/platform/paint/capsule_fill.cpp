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
#include "platform/render/color.h"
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

// What every row of one capsule shares.
struct Rows {
  const FloorArea* area;
  Sweep sweep;
  Vec2 to;
  float kx, kz;
  int width;
  Color32* pixels;
  Color32 color;
  bool startDiscPainted, moving;
};

// One row, the reference the four-row kernel is checked against.
void OneRow(const Rows& r, int row) {
  const FloorArea& area = *r.area;
  const Sweep& s = r.sweep;
  const float z = area.minZ + (static_cast<float>(row) + 0.5f) / r.kz;
  Span span;
  JoinDisc(s.from, z, s.radius2, &span);
  // The start disc's texels on this row, the same ones the last capsule's end disc took.
  int skipFirst = 0, skipLast = -1;
  if (r.startDiscPainted && !span.empty() &&
      !CentresWithin((span.lo - area.minX) * r.kx, (span.hi - area.minX) * r.kx, r.width, &skipFirst,
                     &skipLast)) {
    skipFirst = 0;
    skipLast = -1;
  }
  if (r.moving) {
    JoinDisc(r.to, z, s.radius2, &span);
    JoinBand(s, z, &span);
  }
  if (span.empty()) return;
  int first, last;
  if (!CentresWithin((span.lo - area.minX) * r.kx, (span.hi - area.minX) * r.kx, r.width, &first,
                     &last))
    return;
  FillRow(r.pixels + static_cast<std::size_t>(row) * r.width, first, last, skipFirst, skipLast,
          r.color);
}

#if defined(__SSE2__)
// Four rows at once, each lane doing exactly the arithmetic OneRow does for its row (the same
// operations in the same order, each rounded as the scalar one is; min and max take their
// arguments in the order that keeps std::min and std::max's answers), then the rows filled one
// by one.
namespace four {

__m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// std::min(x, y) and std::max(x, y): y unless the other is strictly beyond it.
__m128 Min(__m128 x, __m128 y) { return _mm_min_ps(y, x); }
__m128 Max(__m128 x, __m128 y) { return _mm_max_ps(y, x); }

struct Span4 {
  __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
  __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
  __m128 NotEmpty() const { return _mm_cmple_ps(lo, hi); }
  void Join(__m128 mask, __m128 a, __m128 b) {
    lo = Select(mask, Min(lo, a), lo);
    hi = Select(mask, Max(hi, b), hi);
  }
};

// FloorWhole and CeilWhole: a float of 2^23 or more (or not a number) is its own whole number.
__m128 Whole(__m128 x, __m128 rounded) {
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
  return Select(_mm_cmplt_ps(magnitude, _mm_set1_ps(kWholeFloats)), rounded, x);
}

__m128 Floor(__m128 x) {
  const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
  return Whole(x, _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f))));
}

__m128 Ceil(__m128 x) {
  const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
  return Whole(x, _mm_add_ps(t, _mm_and_ps(_mm_cmplt_ps(t, x), _mm_set1_ps(1.0f))));
}

void JoinDisc(Vec2 centre, __m128 z, float radius2, Span4* span) {
  const __m128 dz = _mm_sub_ps(z, _mm_set1_ps(centre.y));
  const __m128 left = _mm_sub_ps(_mm_set1_ps(radius2), _mm_mul_ps(dz, dz));
  const __m128 half = _mm_sqrt_ps(left);
  const __m128 cx = _mm_set1_ps(centre.x);
  span->Join(_mm_cmpnlt_ps(left, _mm_setzero_ps()), _mm_sub_ps(cx, half), _mm_add_ps(cx, half));
}

// SolveLinear with the same coefficient on every row; the mask holds the rows it keeps.
__m128 SolveLinear(float coef, __m128 lo, __m128 hi, __m128* pLo, __m128* pHi) {
  if (std::abs(coef) < 1e-20f) {
    *pLo = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    *pHi = _mm_set1_ps(std::numeric_limits<float>::infinity());
    return _mm_and_ps(_mm_cmple_ps(lo, _mm_setzero_ps()), _mm_cmple_ps(_mm_setzero_ps(), hi));
  }
  const __m128 c = _mm_set1_ps(coef);
  const __m128 a = _mm_div_ps(lo, c), b = _mm_div_ps(hi, c);
  *pLo = Min(a, b);
  *pHi = Max(a, b);
  return _mm_castsi128_ps(_mm_set1_epi32(-1));
}

void JoinBand(const Sweep& s, __m128 z, Span4* span) {
  const __m128 pz = _mm_sub_ps(z, _mm_set1_ps(s.from.y));
  const __m128 minusPz = _mm_xor_ps(pz, _mm_set1_ps(-0.0f));
  const __m128 pzDy = _mm_mul_ps(minusPz, _mm_set1_ps(s.delta.y));
  __m128 aLo, aHi, bLo, bHi;
  const __m128 keepA = SolveLinear(s.delta.x, pzDy,
                                   _mm_sub_ps(_mm_set1_ps(s.length2), _mm_mul_ps(pz, _mm_set1_ps(s.delta.y))),
                                   &aLo, &aHi);
  const __m128 reach = _mm_set1_ps(s.radius * s.length);
  const __m128 pzDx = _mm_mul_ps(pz, _mm_set1_ps(s.delta.x));
  const __m128 keepB = SolveLinear(s.delta.y, _mm_sub_ps(pzDx, reach), _mm_add_ps(pzDx, reach), &bLo, &bHi);
  const __m128 lo = Max(aLo, bLo), hi = Min(aHi, bHi);
  const __m128 fromX = _mm_set1_ps(s.from.x);
  span->Join(_mm_and_ps(_mm_and_ps(keepA, keepB), _mm_cmple_ps(lo, hi)), _mm_add_ps(fromX, lo),
             _mm_add_ps(fromX, hi));
}

// CentresWithin on each row; the mask holds the rows with texels.
__m128 CentresWithin(__m128 lo, __m128 hi, int count, __m128i* first, __m128i* last) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 a = Ceil(_mm_sub_ps(lo, half));
  const __m128 b = Floor(_mm_sub_ps(hi, half));
  const __m128 top = _mm_set1_ps(static_cast<float>(count - 1));
  const __m128 within = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(a, b), _mm_cmpnlt_ps(b, _mm_setzero_ps())),
                                   _mm_cmpngt_ps(a, top));
  *first = _mm_cvttps_epi32(_mm_max_ps(a, _mm_setzero_ps()));
  *last = _mm_cvttps_epi32(_mm_min_ps(b, top));
  return within;
}

__m128 Texels(__m128 x, float origin, float scale) {
  return _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(origin)), _mm_set1_ps(scale));
}

void FourRows(const Rows& r, int row) {
  const FloorArea& area = *r.area;
  const Sweep& s = r.sweep;
  const __m128 centres = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(row, row + 1, row + 2, row + 3)),
                                    _mm_set1_ps(0.5f));
  const __m128 z = _mm_add_ps(_mm_set1_ps(area.minZ), _mm_div_ps(centres, _mm_set1_ps(r.kz)));
  Span4 span;
  JoinDisc(s.from, z, s.radius2, &span);
  alignas(16) int skipFirst[4] = {0, 0, 0, 0}, skipLast[4] = {-1, -1, -1, -1};
  if (r.startDiscPainted) {
    __m128i first, last;
    const __m128 kept = _mm_and_ps(span.NotEmpty(),
                                   CentresWithin(Texels(span.lo, area.minX, r.kx),
                                                 Texels(span.hi, area.minX, r.kx), r.width, &first, &last));
    const __m128i keep = _mm_castps_si128(kept);
    _mm_store_si128(reinterpret_cast<__m128i*>(skipFirst), _mm_and_si128(keep, first));
    _mm_store_si128(reinterpret_cast<__m128i*>(skipLast),
                    _mm_or_si128(_mm_and_si128(keep, last), _mm_andnot_si128(keep, _mm_set1_epi32(-1))));
  }
  if (r.moving) {
    JoinDisc(r.to, z, s.radius2, &span);
    JoinBand(s, z, &span);
  }
  __m128i first, last;
  const __m128 texels = _mm_and_ps(span.NotEmpty(),
                                   CentresWithin(Texels(span.lo, area.minX, r.kx),
                                                 Texels(span.hi, area.minX, r.kx), r.width, &first, &last));
  const int filled = _mm_movemask_ps(texels);
  if (!filled) return;
  alignas(16) int firsts[4], lasts[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(firsts), first);
  _mm_store_si128(reinterpret_cast<__m128i*>(lasts), last);
  for (int i = 0; i < 4; ++i)
    if ((filled >> i) & 1)
      FillRow(r.pixels + static_cast<std::size_t>(row + i) * r.width, firsts[i], lasts[i], skipFirst[i],
              skipLast[i], r.color);
}

}  // namespace four
#endif

void Fill(CapsuleRows kernel, RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to,
          float radius, Color32 color, bool startDiscPainted) {
  if (!(radius > 0.0f) || !area.valid()) return;
  const float kx = area.texelsPerUnitX(), kz = area.texelsPerUnitZ();
  int rowFirst, rowLast;
  const float zLo = std::min(from.y, to.y) - radius, zHi = std::max(from.y, to.y) + radius;
  if (!CentresWithin((zLo - area.minZ) * kz, (zHi - area.minZ) * kz, surface.height(), &rowFirst,
                     &rowLast))
    return;

  Rows r;
  r.area = &area;
  Sweep& s = r.sweep;
  s.from = from;
  s.delta = to - from;
  s.length2 = glm::dot(s.delta, s.delta);
  s.length = std::sqrt(s.length2);
  s.radius = radius;
  s.radius2 = radius * radius;
  r.to = to;
  r.kx = kx;
  r.kz = kz;
  r.width = surface.width();
  r.pixels = surface.pixels().data();
  r.color = color;
  r.startDiscPainted = startDiscPainted;
  r.moving = s.length2 > kStillSegment;

  int row = rowFirst;
#if defined(__SSE2__)
  if (kernel == CapsuleRows::FourAtOnce)
    for (; row + 3 <= rowLast; row += 4) four::FourRows(r, row);
#else
  (void)kernel;
#endif
  for (; row <= rowLast; ++row) OneRow(r, row);
  surface.MarkRowsChanged(rowFirst, rowLast + 1);
}

}  // namespace

void FillCapsule(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
                 Color32 color) {
  Fill(CapsuleRows::FourAtOnce, surface, area, from, to, radius, color, false);
}

void ExtendCapsule(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
                   Color32 color) {
  Fill(CapsuleRows::FourAtOnce, surface, area, from, to, radius, color, true);
}

void FillCapsuleRows(CapsuleRows rows, RenderTexture& surface, const FloorArea& area, Vec2 from,
                     Vec2 to, float radius, Color32 color, bool startDiscPainted) {
  Fill(rows, surface, area, from, to, radius, color, startDiscPainted);
}

}  // namespace platform
