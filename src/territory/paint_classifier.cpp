#include "territory/paint_classifier.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace game {
namespace {

using platform::Color32;

// The player plus every counted rival position.
constexpr std::size_t kPainterCount = 1 + kCountedRivalPositions;

// A float count incremented by 1 stops growing at 2^24: 2^24 + 1 rounds back to 2^24 (halves to
// even). The fast paths count in integers and stop at the same ceiling, so they agree on any floor.
constexpr std::uint64_t kFloatCountCeiling = std::uint64_t{1} << 24;

using Counts = std::array<std::uint64_t, kPainterCount>;

bool SameMapColour(Color32 pixel, Color32 map) { return pixel.r == map.r && pixel.b == map.b; }

// Red in the low byte, blue in the high byte: the identity the floor read-back tells painters by.
std::uint16_t MapKey(Color32 c) { return static_cast<std::uint16_t>(c.r | c.b << 8); }

// The painters that can win a pixel. A painter whose red and blue repeat an earlier painter's never
// wins one, so it is left out; the keys that remain are distinct and at most one matches a pixel,
// which turns "first match wins" into independent equality counts.
struct Contenders {
  std::array<std::uint16_t, kPainterCount> key{};
  std::array<std::size_t, kPainterCount> painter{};  // 0 = the player, 1 + k = rival position k
  std::size_t count = 0;
};

Contenders DistinctContenders(Color32 playerMap, std::span<const Color32> rivalMaps) {
  std::array<Color32, kPainterCount> maps{};
  const std::size_t painters = 1 + std::min(rivalMaps.size(), kCountedRivalPositions);
  maps[0] = playerMap;
  std::copy_n(rivalMaps.begin(), painters - 1, maps.begin() + 1);

  Contenders contenders;
  for (std::size_t painter = 0; painter < painters; ++painter) {
    const std::uint16_t key = MapKey(maps[painter]);
    const auto taken = contenders.key.begin() + static_cast<std::ptrdiff_t>(contenders.count);
    if (std::find(contenders.key.begin(), taken, key) != taken) continue;
    contenders.key[contenders.count] = key;
    contenders.painter[contenders.count] = painter;
    ++contenders.count;
  }
  return contenders;
}

template <std::size_t... I>
void CountKeysPortable(std::span<const Color32> pixels, const Contenders& contenders,
                       Counts& counts, std::index_sequence<I...>) {
  for (const Color32 c : pixels) {
    const std::uint16_t key = MapKey(c);
    ((counts[I] += key == contenders.key[I]), ...);
  }
}

#if defined(__x86_64__)
// Every x86-64 processor has SSE2. Each step keys eight pixels into 16-bit lanes and compares them
// with every contender; a lane counter gains at most 1 per step, so the counters are emptied into
// the totals before they can wrap. Returns the pixels left over.
template <std::size_t... I>
std::span<const Color32> CountKeysSse2(std::span<const Color32> pixels,
                                       const Contenders& contenders, Counts& counts,
                                       std::index_sequence<I...>) {
  constexpr std::size_t kPixelsPerStep = 8;
  constexpr std::size_t kStepsPerFlush = 0xFFFF;
  const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
  const __m128i key[] = {_mm_set1_epi16(static_cast<short>(contenders.key[I]))...};
  const auto flush = [&counts](const __m128i& lanes, std::size_t slot) {
    std::uint16_t values[8];
    std::memcpy(values, &lanes, sizeof values);
    for (const std::uint16_t v : values) counts[slot] += v;
  };

  const Color32* p = pixels.data();
  std::size_t steps = pixels.size() / kPixelsPerStep;
  while (steps > 0) {
    const std::size_t block = std::min(steps, kStepsPerFlush);
    __m128i lane[] = {(static_cast<void>(I), _mm_setzero_si128())...};
    for (std::size_t s = 0; s < block; ++s, p += kPixelsPerStep) {
      const auto* v = reinterpret_cast<const __m128i*>(p);
      const __m128i lo = _mm_and_si128(_mm_loadu_si128(v), redBlue);
      const __m128i hi = _mm_and_si128(_mm_loadu_si128(v + 1), redBlue);
      // Red and blue are below 256, so the saturating pack is exact and leaves r | b << 8 per pixel.
      const __m128i keys = _mm_packus_epi16(lo, hi);
      ((lane[I] = _mm_sub_epi16(lane[I], _mm_cmpeq_epi16(keys, key[I]))), ...);
    }
    (flush(lane[I], I), ...);
    steps -= block;
  }
  return pixels.subspan(static_cast<std::size_t>(p - pixels.data()));
}

// Sixteen pixels a step, and the contenders taken in pairs: the two match masks of a pair are
// packed into one vector of byte counters, which halves the counters and keeps every key in a
// register. Byte counters are emptied every 255 steps. The packs work within each 128-bit half and
// reorder the pixels, which the counts do not depend on. A pair's second slot may lie beyond the
// contenders; its count is kept and never read.
template <std::size_t... J>
__attribute__((target("avx2"))) std::span<const Color32> CountKeysAvx2(
    std::span<const Color32> pixels, const Contenders& contenders, Counts& counts,
    std::index_sequence<J...>) {
  constexpr std::size_t kPixelsPerStep = 16;
  constexpr std::size_t kStepsPerFlush = 0xFF;
  const __m256i redBlue = _mm256_set1_epi32(0x00FF00FF);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i first[] = {_mm256_set1_epi16(static_cast<short>(contenders.key[2 * J]))...};
  const __m256i second[] = {_mm256_set1_epi16(static_cast<short>(contenders.key[2 * J + 1]))...};
  __m256i total[] = {(static_cast<void>(J), zero)...};

  const Color32* p = pixels.data();
  std::size_t steps = pixels.size() / kPixelsPerStep;
  while (steps > 0) {
    const std::size_t block = std::min(steps, kStepsPerFlush);
    __m256i lane[] = {(static_cast<void>(J), zero)...};
    for (std::size_t s = 0; s < block; ++s, p += kPixelsPerStep) {
      const auto* v = reinterpret_cast<const __m256i*>(p);
      const __m256i lo = _mm256_and_si256(_mm256_loadu_si256(v), redBlue);
      const __m256i hi = _mm256_and_si256(_mm256_loadu_si256(v + 1), redBlue);
      const __m256i keys = _mm256_packus_epi16(lo, hi);
      ((lane[J] = _mm256_sub_epi8(lane[J], _mm256_packs_epi16(_mm256_cmpeq_epi16(keys, first[J]),
                                                              _mm256_cmpeq_epi16(keys, second[J])))),
       ...);
    }
    // Per 128-bit half, the low eight byte counters belong to the pair's first slot, the high eight
    // to its second; the byte sums land in the four 64-bit lanes in that order.
    ((total[J] = _mm256_add_epi64(total[J], _mm256_sad_epu8(lane[J], zero))), ...);
    steps -= block;
  }
  const auto flush = [&counts](const __m256i& sums, std::size_t pair) {
    std::uint64_t lanes[4];
    std::memcpy(lanes, &sums, sizeof lanes);
    counts[2 * pair] += lanes[0] + lanes[2];
    counts[2 * pair + 1] += lanes[1] + lanes[3];
  };
  (flush(total[J], J), ...);
  return pixels.subspan(static_cast<std::size_t>(p - pixels.data()));
}

// Checked once; libgcc also checks that the operating system saves the wide registers.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Each path takes the longest run it can; the narrower ones finish the remainder.
template <std::size_t N>
void CountKeys(PaintKernel kernel, std::span<const Color32> pixels, const Contenders& contenders,
               Counts& counts) {
  const auto slots = std::make_index_sequence<N>{};
#if defined(__x86_64__)
  if (kernel == PaintKernel::Avx2) {
    pixels = CountKeysAvx2(pixels, contenders, counts, std::make_index_sequence<(N + 1) / 2>{});
  }
  if (kernel != PaintKernel::Portable) pixels = CountKeysSse2(pixels, contenders, counts, slots);
#else
  static_cast<void>(kernel);
#endif
  CountKeysPortable(pixels, contenders, counts, slots);
}

// One kernel per number of contenders, so a level with three rivals pays for four compares.
template <std::size_t... N>
void CountKeysFor(PaintKernel kernel, std::span<const Color32> pixels,
                  const Contenders& contenders, Counts& counts, std::index_sequence<N...>) {
  static_cast<void>(((contenders.count == N + 1 &&
                      (CountKeys<N + 1>(kernel, pixels, contenders, counts), true)) ||
                     ...));
}

}  // namespace

PaintTally ClassifyPaintReference(std::span<const Color32> pixels, Color32 playerMap,
                                  std::span<const Color32> rivalMaps) {
  PaintTally tally;
  const std::size_t rivals = std::min(rivalMaps.size(), kCountedRivalPositions);
  for (const Color32 c : pixels) {
    if (SameMapColour(c, playerMap)) {
      tally.player += 1;
      continue;
    }
    for (std::size_t k = 0; k < rivals; ++k) {
      if (SameMapColour(c, rivalMaps[k])) {
        tally.rivals[k] += 1;
        break;
      }
    }
  }
  return tally;
}

PaintKernel WidestPaintKernel() {
#if defined(__x86_64__)
  return HasAvx2() ? PaintKernel::Avx2 : PaintKernel::Sse2;
#else
  return PaintKernel::Portable;
#endif
}

PaintTally ClassifyPaintOn(PaintKernel kernel, std::span<const Color32> pixels, Color32 playerMap,
                           std::span<const Color32> rivalMaps) {
  const Contenders contenders = DistinctContenders(playerMap, rivalMaps);
  Counts counts{};
  CountKeysFor(std::min(kernel, WidestPaintKernel()), pixels, contenders, counts,
               std::make_index_sequence<kPainterCount>{});

  std::array<float, kPainterCount> byPainter{};
  for (std::size_t slot = 0; slot < contenders.count; ++slot) {
    byPainter[contenders.painter[slot]] =
        static_cast<float>(std::min(counts[slot], kFloatCountCeiling));
  }
  PaintTally tally;
  tally.player = byPainter[0];
  std::copy(byPainter.begin() + 1, byPainter.end(), tally.rivals.begin());
  return tally;
}

PaintTally ClassifyPaint(std::span<const Color32> pixels, Color32 playerMap,
                         std::span<const Color32> rivalMaps) {
  return ClassifyPaintOn(WidestPaintKernel(), pixels, playerMap, rivalMaps);
}

}  // namespace game
