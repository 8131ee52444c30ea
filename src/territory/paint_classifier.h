#pragma once
// Attribution of the floor read-back to painters. A pixel belongs to the first painter whose map
// colour it matches on red and blue: the player first, then the rivals in standings order; green
// and alpha carry shading and are ignored. Both functions give the same counts; the reference is
// the plain loop the fast one is checked and measured against.
#include <array>
#include <cstddef>
#include <span>

#include "platform/render/color.h"

namespace game {

/// Rival standings positions whose paint is recognised; an eighth rival's paint belongs to nobody.
inline constexpr std::size_t kCountedRivalPositions = 7;

/// Pixels attributed to each painter; whole numbers, held as the standings hold them.
struct PaintTally {
  float player = 0;
  std::array<float, kCountedRivalPositions> rivals{};  ///< by standings position
  friend bool operator==(const PaintTally&, const PaintTally&) = default;
};

/// Per-pixel loop with early exits; rivalMaps in standings order, only the first seven examined.
PaintTally ClassifyPaintReference(std::span<const platform::Color32> pixels,
                                  platform::Color32 playerMap,
                                  std::span<const platform::Color32> rivalMaps);

/// Same counts as ClassifyPaintReference, branch-free and vectorised to run near memory speed.
PaintTally ClassifyPaint(std::span<const platform::Color32> pixels, platform::Color32 playerMap,
                         std::span<const platform::Color32> rivalMaps);

/// The instruction paths of ClassifyPaint; all give the same counts. x86-64 has Portable, Sse2,
/// Avx2 and Avx512 (with the byte permutes of VBMI), narrowest first; WebAssembly has Portable
/// and WasmSimd128 (128-bit SIMD, which every current browser runs).
enum class PaintKernel { Portable, Sse2, Avx2, Avx512, WasmSimd128 };

/// The widest path this processor runs; the one ClassifyPaint takes.
PaintKernel WidestPaintKernel();

/// Whether this build and processor run `kernel` itself.
bool RunsPaintKernel(PaintKernel kernel);

/// ClassifyPaint held to one path, so every path can be checked; a path this build or processor
/// does not run is taken as the widest one it does.
PaintTally ClassifyPaintOn(PaintKernel kernel, std::span<const platform::Color32> pixels,
                           platform::Color32 playerMap,
                           std::span<const platform::Color32> rivalMaps);

}  // namespace game
