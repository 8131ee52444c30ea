#include "platform/paint/capsule_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Four lanes of floats: SSE2 on x86-64, 128-bit SIMD in the browser.
#if defined(__SSE2__)
#include <emmintrin.h>
#define CAPSULE_FOUR_ROWS 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define CAPSULE_FOUR_ROWS 1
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
#elif defined(__wasm_simd128__)
  std::uint32_t texel;
  static_assert(sizeof texel == sizeof color);
  std::memcpy(&texel, &color, sizeof texel);
  const v128_t four = wasm_i32x4_splat(static_cast<int>(texel));
  for (; i + 4 <= count; i += 4) wasm_v128_store(first + i, four);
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

#if defined(CAPSULE_FOUR_ROWS)
// Four rows at once, each lane doing exactly the arithmetic OneRow does for its row (the same
// operations in the same order, each rounded as the scalar one is; min and max keep std::min and
// std::max's answers), then the rows filled one by one.
namespace four {

// The lane operations the kernel is written in, one set for each processor. A mask has every
// bit of a lane set where the condition holds and none where it does not.
#if defined(__SSE2__)
using Floats = __m128;
using Ints = __m128i;

Floats Splat(float x) { return _mm_set1_ps(x); }
Floats Add(Floats a, Floats b) { return _mm_add_ps(a, b); }
Floats Sub(Floats a, Floats b) { return _mm_sub_ps(a, b); }
Floats Mul(Floats a, Floats b) { return _mm_mul_ps(a, b); }
Floats Div(Floats a, Floats b) { return _mm_div_ps(a, b); }
Floats Sqrt(Floats a) { return _mm_sqrt_ps(a); }
Floats Negate(Floats a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
Floats AtMost(Floats a, Floats b) { return _mm_cmple_ps(a, b); }
Floats NotLess(Floats a, Floats b) { return _mm_cmpnlt_ps(a, b); }
Floats NotGreater(Floats a, Floats b) { return _mm_cmpngt_ps(a, b); }
Floats Both(Floats a, Floats b) { return _mm_and_ps(a, b); }
Floats Everywhere() { return _mm_castsi128_ps(_mm_set1_epi32(-1)); }
Floats Select(Floats mask, Floats yes, Floats no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
// std::min(x, y) and std::max(x, y): y unless the other is strictly beyond it.
Floats Min(Floats x, Floats y) { return _mm_min_ps(y, x); }
Floats Max(Floats x, Floats y) { return _mm_max_ps(y, x); }

// FloorWhole and CeilWhole: a float of 2^23 or more (or not a number) is its own whole number.
Floats Whole(Floats x, Floats rounded) {
  const Floats magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
  return Select(_mm_cmplt_ps(magnitude, _mm_set1_ps(kWholeFloats)), rounded, x);
}
Floats Floor(Floats x) {
  const Floats t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
  return Whole(x, _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f))));
}
Floats Ceil(Floats x) {
  const Floats t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
  return Whole(x, _mm_add_ps(t, _mm_and_ps(_mm_cmplt_ps(t, x), _mm_set1_ps(1.0f))));
}

// Rows row to row + 3, as floats.
Floats Count4(int row) { return _mm_cvtepi32_ps(_mm_setr_epi32(row, row + 1, row + 2, row + 3)); }
// Whole floats within an int's range, as ints.
Ints Truncate(Floats a) { return _mm_cvttps_epi32(a); }
void Store(int* to, Ints a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a); }
int Lanes(Floats mask) { return _mm_movemask_ps(mask); }
#else
using Floats = v128_t;
using Ints = v128_t;

Floats Splat(float x) { return wasm_f32x4_splat(x); }
Floats Add(Floats a, Floats b) { return wasm_f32x4_add(a, b); }
Floats Sub(Floats a, Floats b) { return wasm_f32x4_sub(a, b); }
Floats Mul(Floats a, Floats b) { return wasm_f32x4_mul(a, b); }
Floats Div(Floats a, Floats b) { return wasm_f32x4_div(a, b); }
Floats Sqrt(Floats a) { return wasm_f32x4_sqrt(a); }
Floats Negate(Floats a) { return wasm_f32x4_neg(a); }
Floats AtMost(Floats a, Floats b) { return wasm_f32x4_le(a, b); }
Floats NotLess(Floats a, Floats b) { return wasm_v128_not(wasm_f32x4_lt(a, b)); }
Floats NotGreater(Floats a, Floats b) { return wasm_v128_not(wasm_f32x4_gt(a, b)); }
Floats Both(Floats a, Floats b) { return wasm_v128_and(a, b); }
Floats Everywhere() { return wasm_i32x4_splat(-1); }
Floats Select(Floats mask, Floats yes, Floats no) { return wasm_v128_bitselect(yes, no, mask); }
// std::min(x, y) and std::max(x, y): the pseudo-minimum and -maximum are those exactly.
Floats Min(Floats x, Floats y) { return wasm_f32x4_pmin(x, y); }
Floats Max(Floats x, Floats y) { return wasm_f32x4_pmax(x, y); }
// std::floor and std::ceil themselves (FloorWhole and CeilWhole but for a zero's sign).
Floats Floor(Floats x) { return wasm_f32x4_floor(x); }
Floats Ceil(Floats x) { return wasm_f32x4_ceil(x); }

Floats Count4(int row) { return wasm_f32x4_convert_i32x4(wasm_i32x4_make(row, row + 1, row + 2, row + 3)); }
Ints Truncate(Floats a) { return wasm_i32x4_trunc_sat_f32x4(a); }
void Store(int* to, Ints a) { wasm_v128_store(to, a); }
int Lanes(Floats mask) { return static_cast<int>(wasm_i32x4_bitmask(mask)); }
#endif

struct Span4 {
  Floats lo = Splat(std::numeric_limits<float>::infinity());
  Floats hi = Splat(-std::numeric_limits<float>::infinity());
  Floats NotEmpty() const { return AtMost(lo, hi); }
  void Join(Floats mask, Floats a, Floats b) {
    lo = Select(mask, Min(lo, a), lo);
    hi = Select(mask, Max(hi, b), hi);
  }
};

void JoinDisc(Vec2 centre, Floats z, float radius2, Span4* span) {
  const Floats dz = Sub(z, Splat(centre.y));
  const Floats left = Sub(Splat(radius2), Mul(dz, dz));
  const Floats half = Sqrt(left);
  const Floats cx = Splat(centre.x);
  span->Join(NotLess(left, Splat(0.0f)), Sub(cx, half), Add(cx, half));
}

// SolveLinear with the same coefficient on every row; the mask holds the rows it keeps.
Floats SolveLinear(float coef, Floats lo, Floats hi, Floats* pLo, Floats* pHi) {
  if (std::abs(coef) < 1e-20f) {
    *pLo = Splat(-std::numeric_limits<float>::infinity());
    *pHi = Splat(std::numeric_limits<float>::infinity());
    return Both(AtMost(lo, Splat(0.0f)), AtMost(Splat(0.0f), hi));
  }
  const Floats c = Splat(coef);
  const Floats a = Div(lo, c), b = Div(hi, c);
  *pLo = Min(a, b);
  *pHi = Max(a, b);
  return Everywhere();
}

void JoinBand(const Sweep& s, Floats z, Span4* span) {
  const Floats pz = Sub(z, Splat(s.from.y));
  const Floats pzDy = Mul(Negate(pz), Splat(s.delta.y));
  Floats aLo, aHi, bLo, bHi;
  const Floats keepA = SolveLinear(s.delta.x, pzDy, Sub(Splat(s.length2), Mul(pz, Splat(s.delta.y))), &aLo, &aHi);
  const Floats reach = Splat(s.radius * s.length);
  const Floats pzDx = Mul(pz, Splat(s.delta.x));
  const Floats keepB = SolveLinear(s.delta.y, Sub(pzDx, reach), Add(pzDx, reach), &bLo, &bHi);
  const Floats lo = Max(aLo, bLo), hi = Min(aHi, bHi);
  const Floats fromX = Splat(s.from.x);
  span->Join(Both(Both(keepA, keepB), AtMost(lo, hi)), Add(fromX, lo), Add(fromX, hi));
}

// CentresWithin on each row; the mask holds the rows with texels, and only their lanes of
// first and last are meaningful.
Floats CentresWithin(Floats lo, Floats hi, int count, Ints* first, Ints* last) {
  const Floats half = Splat(0.5f);
  const Floats a = Ceil(Sub(lo, half));
  const Floats b = Floor(Sub(hi, half));
  const Floats top = Splat(static_cast<float>(count - 1));
  const Floats zero = Splat(0.0f);
  const Floats within = Both(Both(AtMost(a, b), NotLess(b, zero)), NotGreater(a, top));
  *first = Truncate(Max(zero, a));
  *last = Truncate(Min(top, b));
  return within;
}

Floats Texels(Floats x, float origin, float scale) { return Mul(Sub(x, Splat(origin)), Splat(scale)); }

// The texels [first, last] of each row whose lane the mask holds.
int RowTexels(const FloorArea& area, const Rows& r, const Span4& span, int* first, int* last) {
  Ints firsts, lasts;
  const Floats rows = Both(span.NotEmpty(), CentresWithin(Texels(span.lo, area.minX, r.kx),
                                                          Texels(span.hi, area.minX, r.kx), r.width,
                                                          &firsts, &lasts));
  Store(first, firsts);
  Store(last, lasts);
  return Lanes(rows);
}

void FourRows(const Rows& r, int row) {
  const FloorArea& area = *r.area;
  const Sweep& s = r.sweep;
  const Floats z = Add(Splat(area.minZ), Div(Add(Count4(row), Splat(0.5f)), Splat(r.kz)));
  Span4 span;
  JoinDisc(s.from, z, s.radius2, &span);
  int skipFirst[4] = {0, 0, 0, 0}, skipLast[4] = {-1, -1, -1, -1};
  if (r.startDiscPainted) {
    int first[4], last[4];
    const int disc = RowTexels(area, r, span, first, last);
    for (int i = 0; i < 4; ++i)
      if ((disc >> i) & 1) {
        skipFirst[i] = first[i];
        skipLast[i] = last[i];
      }
  }
  if (r.moving) {
    JoinDisc(r.to, z, s.radius2, &span);
    JoinBand(s, z, &span);
  }
  int first[4], last[4];
  const int filled = RowTexels(area, r, span, first, last);
  for (int i = 0; i < 4; ++i)
    if ((filled >> i) & 1)
      FillRow(r.pixels + static_cast<std::size_t>(row + i) * r.width, first[i], last[i], skipFirst[i],
              skipLast[i], r.color);
}

}  // namespace four
#endif

// Marks the box round a stroke's rows [rowFirst, rowLast] changed: its columns with a texel's
// margin each side, so no rounding of the rows' own ends reaches past it.
void MarkStroke(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius, int rowFirst,
                int rowLast) {
  const float kx = area.texelsPerUnitX(), most = static_cast<float>(surface.width()) + 1.0f;
  const float lo = std::clamp((std::min(from.x, to.x) - radius - area.minX) * kx, -1.0f, most);
  const float hi = std::clamp((std::max(from.x, to.x) + radius - area.minX) * kx, -1.0f, most);
  if (!(lo <= hi)) return;  // no number: nothing was painted
  surface.MarkChanged(rowFirst, rowLast + 1, static_cast<int>(std::floor(lo)) - 1, static_cast<int>(std::ceil(hi)) + 1);
}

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
#if defined(CAPSULE_FOUR_ROWS)
  if (kernel == CapsuleRows::FourAtOnce)
    for (; row + 3 <= rowLast; row += 4) four::FourRows(r, row);
#else
  (void)kernel;
#endif
  for (; row <= rowLast; ++row) OneRow(r, row);
  MarkStroke(surface, area, from, to, radius, rowFirst, rowLast);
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
