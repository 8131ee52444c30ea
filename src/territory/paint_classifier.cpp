#include "territory/paint_classifier.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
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
// Asks for the cache line 4 KB past `at`: the wide paths compute for long enough between loads
// that the processor's own prefetching falls behind, and the floor is read at memory speed only
// with the lines on their way in time.
inline void Prefetch(const void* at) {
  constexpr std::size_t kAhead = 4096;
  _mm_prefetch(static_cast<const char*>(at) + kAhead, _MM_HINT_T0);
}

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
      // Red and blue are below 256: the saturating pack is exact and leaves r | b << 8 per pixel.
      const __m128i keys = _mm_packus_epi16(lo, hi);
      ((lane[I] = _mm_sub_epi16(lane[I], _mm_cmpeq_epi16(keys, key[I]))), ...);
    }
    (flush(lane[I], I), ...);
    steps -= block;
  }
  return pixels.subspan(static_cast<std::size_t>(p - pixels.data()));
}

// The AVX2 path is compiled for AVX2 whatever the build targets, and taken only where it runs.
#define BRUSHCLASH_AVX2 gnu::target("avx2,popcnt")

// Thirty-two pixels a step, every contender at once. Each contender owns one bit of a byte: a
// lookup on the low four bits of a pixel's red and one on the high four give the contenders whose
// red it has, two more do the same for blue, and the ANDs leave the bit of the one contender whose
// red and blue it has (contenders are distinct, so never more than one). The bytes are then counted
// by bit position through a carry-save adder tree over thirty-two steps (Harley and Seal's method),
// which costs about one adder per step instead of a compare and an add per contender.

struct NibbleTables {
  __m256i redLow, redHigh, blueLow, blueHigh;
};

[[BRUSHCLASH_AVX2]] NibbleTables BuildNibbleTables(const Contenders& contenders) {
  // Both 128-bit halves carry the same table, since each half looks up within itself.
  alignas(32) std::uint8_t table[4][32] = {};
  for (std::size_t slot = 0; slot < contenders.count; ++slot) {
    const auto bit = static_cast<std::uint8_t>(1u << slot);
    const unsigned red = contenders.key[slot] & 0xFFu, blue = contenders.key[slot] >> 8;
    for (const unsigned half : {0u, 16u}) {
      table[0][half + (red & 0xFu)] |= bit;
      table[1][half + (red >> 4)] |= bit;
      table[2][half + (blue & 0xFu)] |= bit;
      table[3][half + (blue >> 4)] |= bit;
    }
  }
  const auto* t = reinterpret_cast<const __m256i*>(table);
  return {_mm256_load_si256(t), _mm256_load_si256(t + 1), _mm256_load_si256(t + 2),
          _mm256_load_si256(t + 3)};
}

// Red and blue of thirty-two pixels as two byte planes, each pixel at the same byte of both.
// Pixels a, b, c, d from four loads at one dword position end up as red = [ra rb rc rd] and
// blue = [ba bb bc bd]; which pixel sits where does not matter to the counts.
[[BRUSHCLASH_AVX2, gnu::always_inline]] inline void SplitRedBlue(const Color32* p, __m256i& red,
                                                                 __m256i& blue) {
  const auto* v = reinterpret_cast<const __m256i*>(p);
  Prefetch(v);
  Prefetch(v + 2);
  const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
  // [ra rb ba bb]: red and blue of a stay, b's move up one byte (green and alpha drop out).
  const __m256i ab = _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(v), evenBytes),
                                     _mm256_slli_epi16(_mm256_loadu_si256(v + 1), 8));
  const __m256i cd = _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(v + 2), evenBytes),
                                     _mm256_slli_epi16(_mm256_loadu_si256(v + 3), 8));
  red = _mm256_blend_epi16(ab, _mm256_slli_epi32(cd, 16), 0xAA);
  blue = _mm256_blend_epi16(_mm256_srli_epi32(ab, 16), cd, 0xAA);
}

// The contender bits of each byte's low and high four bits, ANDed.
[[BRUSHCLASH_AVX2, gnu::always_inline]] inline __m256i ByNibbles(__m256i low, __m256i high,
                                                                 __m256i bytes) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_and_si256(
      _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
      _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
}

[[BRUSHCLASH_AVX2, gnu::always_inline]] inline __m256i OwnerBits(const NibbleTables& t,
                                                                 const Color32* p) {
  __m256i red, blue;
  SplitRedBlue(p, red, blue);
  return _mm256_and_si256(ByNibbles(t.redLow, t.redHigh, red),
                          ByNibbles(t.blueLow, t.blueHigh, blue));
}

// a + b + c = 2 * high + low, bit by bit.
[[BRUSHCLASH_AVX2, gnu::always_inline]] inline void CarrySave(__m256i& high, __m256i& low,
                                                              __m256i a, __m256i b, __m256i c) {
  const __m256i u = _mm256_xor_si256(a, b);
  high = _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(u, c));
  low = _mm256_xor_si256(u, c);
}

// counts[i] += weight * (bytes of `bits` with bit i set), for every bit i.
[[BRUSHCLASH_AVX2]] void CountBitPositions(__m256i bits, std::uint64_t weight, Counts& counts) {
  for (int bit = 0; bit < 8; ++bit) {
    // A 16-bit shift carries bit i of each byte into that byte's top bit, which movemask reads.
    const auto top =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(bits, 7 - bit)));
    const auto set = static_cast<unsigned>(__builtin_popcount(top));
    counts[static_cast<std::size_t>(bit)] += weight * set;
  }
}

// The four-lookup test above for pixels of every colour, the way any set of painters is told
// apart.
struct NibbleOwners {
  NibbleTables tables;
  [[BRUSHCLASH_AVX2, gnu::always_inline]] __m256i operator()(const Color32* p) const {
    return OwnerBits(tables, p);
  }
};

// A quicker test where the low four bits of one channel (blue, else red) already tell the
// contenders apart, as the levels' own colours do: those bits name the one contender the pixel can
// belong to, one lookup each gives that contender's red, blue and bit, and two compares confirm the
// whole red and blue. A pixel whose low bits name no contender, or which fails either compare, gets
// no bit, so the counts are those of the four lookups exactly.
struct BucketTables {
  __m256i red, blue, bit;
  bool byBlue;
};

// The channel is part of the type, so the loop holds no test of it.
template <bool kByBlue>
struct BucketOwners {
  BucketTables tables;
  [[BRUSHCLASH_AVX2, gnu::always_inline]] __m256i operator()(const Color32* p) const {
    __m256i r, b;
    SplitRedBlue(p, r, b);
    const __m256i bucket = _mm256_and_si256(kByBlue ? b : r, _mm256_set1_epi8(0x0F));
    const __m256i sameRed = _mm256_cmpeq_epi8(r, _mm256_shuffle_epi8(tables.red, bucket));
    const __m256i sameBlue = _mm256_cmpeq_epi8(b, _mm256_shuffle_epi8(tables.blue, bucket));
    return _mm256_and_si256(_mm256_and_si256(sameRed, sameBlue),
                            _mm256_shuffle_epi8(tables.bit, bucket));
  }
};

// The bucket tables, if the low four bits of blue (or else of red) differ between all contenders.
[[BRUSHCLASH_AVX2]] std::optional<BucketTables> BuildBucketTables(const Contenders& contenders) {
  for (const bool byBlue : {true, false}) {
    alignas(32) std::uint8_t table[3][32] = {};  // red, blue, bit; both 128-bit halves alike
    bool distinct = true;
    for (std::size_t slot = 0; slot < contenders.count && distinct; ++slot) {
      const unsigned red = contenders.key[slot] & 0xFFu, blue = contenders.key[slot] >> 8;
      const unsigned bucket = (byBlue ? blue : red) & 0xFu;
      distinct = table[2][bucket] == 0;
      for (const unsigned half : {0u, 16u}) {
        table[0][half + bucket] = static_cast<std::uint8_t>(red);
        table[1][half + bucket] = static_cast<std::uint8_t>(blue);
        table[2][half + bucket] = static_cast<std::uint8_t>(1u << slot);
      }
    }
    if (!distinct) continue;
    const auto* t = reinterpret_cast<const __m256i*>(table);
    return BucketTables{_mm256_load_si256(t), _mm256_load_si256(t + 1), _mm256_load_si256(t + 2),
                        byBlue};
  }
  return std::nullopt;
}

// Eight steps from p into ones, twos and fours; returns the eights carried out.
template <class Owners>
[[BRUSHCLASH_AVX2, gnu::always_inline]] inline __m256i AddEightSteps(const Owners& owners,
                                                                     const Color32* p,
                                                                     __m256i& ones, __m256i& twos,
                                                                     __m256i& fours) {
  constexpr std::size_t kStep = 32;
  __m256i twosA, twosB, foursA, foursB, eights;
  CarrySave(twosA, ones, ones, owners(p), owners(p + kStep));
  CarrySave(twosB, ones, ones, owners(p + 2 * kStep), owners(p + 3 * kStep));
  CarrySave(foursA, twos, twos, twosA, twosB);
  CarrySave(twosA, ones, ones, owners(p + 4 * kStep), owners(p + 5 * kStep));
  CarrySave(twosB, ones, ones, owners(p + 6 * kStep), owners(p + 7 * kStep));
  CarrySave(foursB, twos, twos, twosA, twosB);
  CarrySave(eights, fours, fours, foursA, foursB);
  return eights;
}

// Returns the pixels left over (fewer than one block of thirty-two steps). A block's carries are
// counted once, by the thirty-twos: the fewer flushes, the fewer instructions a pixel costs.
template <class Owners>
[[BRUSHCLASH_AVX2]] std::span<const Color32> CountOwnersAvx2(std::span<const Color32> pixels,
                                                             const Owners& owners,
                                                             Counts& counts) {
  constexpr std::size_t kEightSteps = 8 * 32;
  constexpr std::size_t kPixelsPerBlock = 4 * kEightSteps;
  __m256i ones = _mm256_setzero_si256(), twos = ones, fours = ones, eights = ones,
          sixteens = ones;
  const Color32* p = pixels.data();
  for (std::size_t block = pixels.size() / kPixelsPerBlock; block > 0;
       --block, p += kPixelsPerBlock) {
    __m256i sixteensA, sixteensB, thirtyTwos;
    const __m256i eightsA = AddEightSteps(owners, p, ones, twos, fours);
    const __m256i eightsB = AddEightSteps(owners, p + kEightSteps, ones, twos, fours);
    CarrySave(sixteensA, eights, eights, eightsA, eightsB);
    const __m256i eightsC = AddEightSteps(owners, p + 2 * kEightSteps, ones, twos, fours);
    const __m256i eightsD = AddEightSteps(owners, p + 3 * kEightSteps, ones, twos, fours);
    CarrySave(sixteensB, eights, eights, eightsC, eightsD);
    CarrySave(thirtyTwos, sixteens, sixteens, sixteensA, sixteensB);
    CountBitPositions(thirtyTwos, 32, counts);
  }
  CountBitPositions(sixteens, 16, counts);
  CountBitPositions(eights, 8, counts);
  CountBitPositions(fours, 4, counts);
  CountBitPositions(twos, 2, counts);
  CountBitPositions(ones, 1, counts);
  return pixels.subspan(static_cast<std::size_t>(p - pixels.data()));
}

[[BRUSHCLASH_AVX2]] std::span<const Color32> CountLookupAvx2(std::span<const Color32> pixels,
                                                             const Contenders& contenders,
                                                             Counts& counts) {
  if (const auto buckets = BuildBucketTables(contenders)) {
    return buckets->byBlue ? CountOwnersAvx2(pixels, BucketOwners<true>{*buckets}, counts)
                           : CountOwnersAvx2(pixels, BucketOwners<false>{*buckets}, counts);
  }
  return CountOwnersAvx2(pixels, NibbleOwners{BuildNibbleTables(contenders)}, counts);
}

#undef BRUSHCLASH_AVX2

// The AVX-512 path: the AVX2 path's lookups, sixty-four pixels a step, with a byte permute that
// picks red and blue out of the pixels in one instruction (VBMI) and three-input logic for the
// adders. Compiled for it whatever the build targets, and taken only where it runs.
#define BRUSHCLASH_AVX512 gnu::target("avx512f,avx512bw,avx512vbmi,popcnt")

// One register of tables: its two lower 128-bit lanes look up red, its two upper ones blue, since
// each lane looks up within itself.
struct WideNibbleTables {
  __m512i low, high;
};

[[BRUSHCLASH_AVX512]] WideNibbleTables BuildWideNibbleTables(const Contenders& contenders) {
  alignas(64) std::uint8_t table[2][64] = {};
  for (std::size_t slot = 0; slot < contenders.count; ++slot) {
    const auto bit = static_cast<std::uint8_t>(1u << slot);
    const unsigned red = contenders.key[slot] & 0xFFu, blue = contenders.key[slot] >> 8;
    for (const unsigned lane : {0u, 16u, 32u, 48u}) {
      const unsigned channel = lane < 32u ? red : blue;
      table[0][lane + (channel & 0xFu)] |= bit;
      table[1][lane + (channel >> 4)] |= bit;
    }
  }
  return {_mm512_load_si512(table[0]), _mm512_load_si512(table[1])};
}

// The contender bits of each byte's low and high four bits, ANDed, each lane by its own table.
[[BRUSHCLASH_AVX512, gnu::always_inline]] inline __m512i WideByNibbles(const WideNibbleTables& t,
                                                                       __m512i bytes) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  return _mm512_and_si512(
      _mm512_shuffle_epi8(t.low, _mm512_and_si512(bytes, nibble)),
      _mm512_shuffle_epi8(t.high, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble)));
}

// The owner bits of sixty-four pixels, one byte each. The permute takes the red bytes of
// thirty-two pixels (two loads) into the lower half and their blue bytes into the upper half, where
// the tables look them up; the two halves of two such registers are then lined up and ANDed.
[[BRUSHCLASH_AVX512, gnu::always_inline]] inline __m512i WideOwnerBits(const WideNibbleTables& t,
                                                                       __m512i redThenBlue,
                                                                       const Color32* p) {
  const auto* v = reinterpret_cast<const __m512i*>(p);
  for (int line = 0; line < 4; ++line) Prefetch(v + line);
  const __m512i first = WideByNibbles(
      t, _mm512_permutex2var_epi8(_mm512_loadu_si512(v), redThenBlue, _mm512_loadu_si512(v + 1)));
  const __m512i second = WideByNibbles(
      t, _mm512_permutex2var_epi8(_mm512_loadu_si512(v + 2), redThenBlue, _mm512_loadu_si512(v + 3)));
  // The lower halves of both (the reds), then the upper halves of both (the blues), by quadword.
  const __m512i lowerHalves = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i upperHalves = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  const __m512i red = _mm512_permutex2var_epi64(first, lowerHalves, second);
  const __m512i blue = _mm512_permutex2var_epi64(first, upperHalves, second);
  return _mm512_and_si512(red, blue);
}

// a + b + c = 2 * high + low, bit by bit: the majority and the odd parity of the three.
[[BRUSHCLASH_AVX512, gnu::always_inline]] inline void WideCarrySave(__m512i& high, __m512i& low,
                                                                    __m512i a, __m512i b,
                                                                    __m512i c) {
  high = _mm512_ternarylogic_epi64(a, b, c, 0xE8);
  low = _mm512_ternarylogic_epi64(a, b, c, 0x96);
}

// Eight steps from p into ones, twos and fours; returns the eights carried out.
[[BRUSHCLASH_AVX512, gnu::always_inline]] inline __m512i WideAddEightSteps(
    const WideNibbleTables& t, __m512i redThenBlue, const Color32* p, __m512i& ones,
    __m512i& twos, __m512i& fours) {
  constexpr std::size_t kStep = 64;
  __m512i owner[8];
  for (std::size_t i = 0; i < 8; ++i) owner[i] = WideOwnerBits(t, redThenBlue, p + i * kStep);
  __m512i twosA, twosB, foursA, foursB, eights;
  WideCarrySave(twosA, ones, ones, owner[0], owner[1]);
  WideCarrySave(twosB, ones, ones, owner[2], owner[3]);
  WideCarrySave(foursA, twos, twos, twosA, twosB);
  WideCarrySave(twosA, ones, ones, owner[4], owner[5]);
  WideCarrySave(twosB, ones, ones, owner[6], owner[7]);
  WideCarrySave(foursB, twos, twos, twosA, twosB);
  WideCarrySave(eights, fours, fours, foursA, foursB);
  return eights;
}

// counts[i] += weight * (bytes of `bits` with bit i set), for every bit i.
[[BRUSHCLASH_AVX512]] void WideCountBitPositions(__m512i bits, std::uint64_t weight,
                                                 Counts& counts) {
  for (int bit = 0; bit < 8; ++bit) {
    const __mmask64 set = _mm512_test_epi8_mask(bits, _mm512_set1_epi8(static_cast<char>(1 << bit)));
    counts[static_cast<std::size_t>(bit)] +=
        weight * static_cast<std::uint64_t>(__builtin_popcountll(set));
  }
}

// Returns the pixels left over (fewer than one block of sixteen steps).
[[BRUSHCLASH_AVX512]] std::span<const Color32> CountLookupAvx512(std::span<const Color32> pixels,
                                                                 const Contenders& contenders,
                                                                 Counts& counts) {
  constexpr std::size_t kPixelsPerBlock = 16 * 64;
  alignas(64) std::uint8_t pick[64];
  for (unsigned i = 0; i < 32; ++i) {
    // Byte 4i of the two loads is pixel i's red (bit 6 chooses the second load), 4i + 2 its blue.
    pick[i] = static_cast<std::uint8_t>(4 * i);
    pick[32 + i] = static_cast<std::uint8_t>(4 * i + 2);
  }
  const __m512i redThenBlue = _mm512_load_si512(pick);
  const WideNibbleTables tables = BuildWideNibbleTables(contenders);
  __m512i ones = _mm512_setzero_si512(), twos = ones, fours = ones, eights = ones;
  const Color32* p = pixels.data();
  for (std::size_t block = pixels.size() / kPixelsPerBlock; block > 0;
       --block, p += kPixelsPerBlock) {
    const __m512i eightsA = WideAddEightSteps(tables, redThenBlue, p, ones, twos, fours);
    const __m512i eightsB =
        WideAddEightSteps(tables, redThenBlue, p + kPixelsPerBlock / 2, ones, twos, fours);
    __m512i sixteens;
    WideCarrySave(sixteens, eights, eights, eightsA, eightsB);
    WideCountBitPositions(sixteens, 16, counts);
  }
  WideCountBitPositions(eights, 8, counts);
  WideCountBitPositions(fours, 4, counts);
  WideCountBitPositions(twos, 2, counts);
  WideCountBitPositions(ones, 1, counts);
  return pixels.subspan(static_cast<std::size_t>(p - pixels.data()));
}

#undef BRUSHCLASH_AVX512

// Checked once; libgcc also checks that the operating system saves the wide registers.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return has;
}

bool HasAvx512() {
  static const bool has = HasAvx2() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}
#endif

#if defined(__wasm_simd128__)
// WebAssembly's 128-bit SIMD, the SSE2 path's method: each step keys eight pixels into 16-bit
// lanes and compares them with every contender; a lane counter gains at most 1 per step, so the
// counters are emptied into the totals before they can wrap. Returns the pixels left over.
template <std::size_t... I>
std::span<const Color32> CountKeysSimd128(std::span<const Color32> pixels,
                                          const Contenders& contenders, Counts& counts,
                                          std::index_sequence<I...>) {
  constexpr std::size_t kPixelsPerStep = 8;
  constexpr std::size_t kStepsPerFlush = 0xFFFF;
  const v128_t redBlue = wasm_i32x4_splat(0x00FF00FF);
  const v128_t key[] = {wasm_i16x8_splat(static_cast<std::int16_t>(contenders.key[I]))...};
  const auto flush = [&counts](v128_t lanes, std::size_t slot) {
    // Pairwise widening sums: eight 16-bit lanes to four 32-bit ones, added up below.
    const v128_t pairs = wasm_u32x4_extadd_pairwise_u16x8(lanes);
    counts[slot] += std::uint64_t{wasm_u32x4_extract_lane(pairs, 0)} +
                    wasm_u32x4_extract_lane(pairs, 1) + wasm_u32x4_extract_lane(pairs, 2) +
                    wasm_u32x4_extract_lane(pairs, 3);
  };

  const Color32* p = pixels.data();
  std::size_t steps = pixels.size() / kPixelsPerStep;
  while (steps > 0) {
    const std::size_t block = std::min(steps, kStepsPerFlush);
    v128_t lane[] = {(static_cast<void>(I), wasm_i16x8_const_splat(0))...};
    for (std::size_t s = 0; s < block; ++s, p += kPixelsPerStep) {
      const v128_t lo = wasm_v128_and(wasm_v128_load(p), redBlue);
      const v128_t hi = wasm_v128_and(wasm_v128_load(p + 4), redBlue);
      // Red and blue are below 256: the saturating narrow is exact and leaves r | b << 8 per pixel.
      const v128_t keys = wasm_u8x16_narrow_i16x8(lo, hi);
      // A lane that matches is all ones, -1: subtracting it adds one.
      ((lane[I] = wasm_i16x8_sub(lane[I], wasm_i16x8_eq(keys, key[I]))), ...);
    }
    (flush(lane[I], I), ...);
    steps -= block;
  }
  return pixels.subspan(static_cast<std::size_t>(p - pixels.data()));
}
#endif

// Each path takes the longest run it can; the narrower ones finish the remainder.
template <std::size_t N>
void CountKeys(PaintKernel kernel, std::span<const Color32> pixels, const Contenders& contenders,
               Counts& counts) {
  const auto slots = std::make_index_sequence<N>{};
#if defined(__x86_64__)
  if (kernel == PaintKernel::Avx512) pixels = CountLookupAvx512(pixels, contenders, counts);
  if (kernel == PaintKernel::Avx512 || kernel == PaintKernel::Avx2)
    pixels = CountLookupAvx2(pixels, contenders, counts);
  if (kernel != PaintKernel::Portable) pixels = CountKeysSse2(pixels, contenders, counts, slots);
#elif defined(__wasm_simd128__)
  if (kernel == PaintKernel::WasmSimd128) pixels = CountKeysSimd128(pixels, contenders, counts, slots);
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
  if (HasAvx512()) return PaintKernel::Avx512;
  return HasAvx2() ? PaintKernel::Avx2 : PaintKernel::Sse2;
#elif defined(__wasm_simd128__)
  return PaintKernel::WasmSimd128;
#else
  return PaintKernel::Portable;
#endif
}

bool RunsPaintKernel(PaintKernel kernel) {
  switch (kernel) {
    case PaintKernel::Portable: return true;
#if defined(__x86_64__)
    case PaintKernel::Sse2: return true;
    case PaintKernel::Avx2: return HasAvx2();
    case PaintKernel::Avx512: return HasAvx512();
#elif defined(__wasm_simd128__)
    case PaintKernel::WasmSimd128: return true;
#endif
    default: return false;
  }
}

PaintTally ClassifyPaintOn(PaintKernel kernel, std::span<const Color32> pixels, Color32 playerMap,
                           std::span<const Color32> rivalMaps) {
  const Contenders contenders = DistinctContenders(playerMap, rivalMaps);
  Counts counts{};
  CountKeysFor(RunsPaintKernel(kernel) ? kernel : WidestPaintKernel(), pixels, contenders, counts,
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
