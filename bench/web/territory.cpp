// Floor attribution in the browser build, against the cost of merely reading the floor, run by
// Node.js (`node --no-experimental-fetch build-web/bench_territory.js`). The same painted floors
// as the native benchmark; each time is the fastest of several repetitions of a run at least
// kRunSeconds long, since Google Benchmark has no build for WebAssembly here. Prints one table:
// the SIMD classification's time over the widest plain read's (the memory-speed mark) and over a
// plain loop's (as the compiler builds it).
#include <wasm_simd128.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>

#include "painted_floor.h"
#include "territory/paint_classifier.h"

namespace {

using bench::Floor;
using bench::kFloorSizes;
using bench::kPlayerMap;
using bench::kRivalMaps;
using platform::Color32;

constexpr double kRunSeconds = 0.2;
constexpr int kRepetitions = 5;

// Keeps a result alive so the compiler cannot drop the work that made it.
volatile std::uint32_t sink = 0;

// The same sum as ReadLoop, sixteen bytes a load in two lanes: the least any pass costs here.
std::uint32_t ReadWide(std::span<const Color32> pixels) {
  std::size_t i = 0;
  v128_t a = wasm_i32x4_splat(0), b = wasm_i32x4_splat(0);
  for (; i + 8 <= pixels.size(); i += 8) {
    a = wasm_i32x4_add(a, wasm_v128_load(&pixels[i]));
    b = wasm_i32x4_add(b, wasm_v128_load(&pixels[i + 4]));
  }
  const v128_t sum = wasm_i32x4_add(a, b);
  return bench::ReadLoop(pixels.subspan(i)) + wasm_i32x4_extract_lane(sum, 0) +
         wasm_i32x4_extract_lane(sum, 1) + wasm_i32x4_extract_lane(sum, 2) +
         wasm_i32x4_extract_lane(sum, 3);
}

std::uint32_t Digest(const game::PaintTally& t) {
  auto total = static_cast<std::uint32_t>(t.player);
  for (const float r : t.rivals) total += static_cast<std::uint32_t>(r);
  return total;
}

// Nanoseconds per call: the fastest repetition of as many calls as fill kRunSeconds.
double Time(const std::function<std::uint32_t()>& call) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300;
  for (int r = 0; r < kRepetitions; ++r) {
    const auto start = Clock::now();
    int calls = 0;
    std::chrono::duration<double> spent{};
    do {
      sink = sink + call();
      ++calls;
      spent = Clock::now() - start;
    } while (spent.count() < kRunSeconds);
    best = std::min(best, spent.count() * 1e9 / calls);
  }
  return best;
}

game::PaintTally On(game::PaintKernel kernel, const std::vector<Color32>& floor) {
  return game::ClassifyPaintOn(kernel, floor, kPlayerMap, kRivalMaps);
}

}  // namespace

int main() {
  std::printf("%-5s %7s %13s %10s %11s %10s %10s %10s %10s\n", "size", "painted", "reference_ns",
              "simd_ns", "portable_ns", "read_ns", "loop_ns", "simd/read", "simd/loop");
  int status = 0;
  for (const int size : kFloorSizes) {
    const std::vector<Color32>& floor = Floor(size);
    const game::PaintTally expected =
        game::ClassifyPaintReference(floor, kPlayerMap, kRivalMaps);
    if (On(game::PaintKernel::WasmSimd128, floor) != expected ||
        On(game::PaintKernel::Portable, floor) != expected) {
      std::fprintf(stderr, "bench_territory: counts differ from the reference on %d × %d\n", size,
                   size);
      status = 1;
    }
    const double reference = Time([&] {
      return Digest(game::ClassifyPaintReference(floor, kPlayerMap, kRivalMaps));
    });
    const double simd = Time([&] { return Digest(On(game::PaintKernel::WasmSimd128, floor)); });
    const double portable = Time([&] { return Digest(On(game::PaintKernel::Portable, floor)); });
    const double read = Time([&] { return ReadWide(floor); });
    const double loop = Time([&] { return bench::ReadLoop(floor); });
    std::printf("%-5d %6.1f%% %13.0f %10.0f %11.0f %10.0f %10.0f %10.2f %10.2f\n", size,
                100.0 * bench::PaintedShare(floor), reference, simd, portable, read, loop,
                simd / read, simd / loop);
  }
  return status;
}
