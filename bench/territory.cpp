// Floor attribution against the cost of merely reading the floor: the measuring cycle reads the
// whole floor every two seconds, so the classification should cost little more than the read.
// Prints Google Benchmark's timings, then a table of the fast classification's time over the
// widest plain read's (the memory-speed mark) and over a plain loop's (as the compiler builds it).
// With --benchmark_repetitions=N the table keeps each benchmark's fastest repetition.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "painted_floor.h"
#include "platform/render/color.h"
#include "territory/paint_classifier.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using platform::Color32;
using bench::Floor;
using bench::kFloorSizes;
using bench::kPlayerMap;
using bench::kRivalMaps;
using bench::PaintedShare;
using bench::ReadLoop;

// The same sum as wide as the processor reads, asking for each cache line 4 KB ahead as the
// classification does: the least any pass over the pixels costs.
#if defined(__x86_64__)
inline void PrefetchAhead(const Color32* at) {
  // 4096 bytes is 1024 texels ahead. Over the last stretch of the floor that address lies past its
  // end; a prefetch is only a hint and does not fault there.
  _mm_prefetch(reinterpret_cast<const char*>(at) + 4096, _MM_HINT_T0);
}

// The target attribute lets this one function use AVX-512 while the rest of the file keeps the
// build's ordinary instruction set. It must be reached only after the processor check in ReadWide,
// since a processor without AVX-512 stops on an illegal instruction.
__attribute__((target("avx512f"))) std::uint32_t ReadWideAvx512(std::span<const Color32> pixels) {
  std::size_t i = 0;
  // Two running sums, so that an addition need not wait for the one just before it. The words wrap
  // modulo 2^32, so adding them in another order still gives ReadLoop's total.
  __m512i a = _mm512_setzero_si512(), b = _mm512_setzero_si512();
  // Testing i + 32 against the size, rather than subtracting from the unsigned size, keeps floors
  // under 32 texels from wrapping round. A 512 × 512 floor takes 8192 rounds and leaves no tail.
  for (; i + 32 <= pixels.size(); i += 32) {
    // A round covers 32 texels, 128 bytes or two 64-byte cache lines, hence two prefetches.
    PrefetchAhead(&pixels[i]);
    PrefetchAhead(&pixels[i + 16]);
    a = _mm512_add_epi32(a, _mm512_loadu_si512(&pixels[i]));
    b = _mm512_add_epi32(b, _mm512_loadu_si512(&pixels[i + 16]));
  }
  std::uint32_t lanes[16];
  const __m512i sum = _mm512_add_epi32(a, b);
  std::memcpy(lanes, &sum, sizeof lanes);
  // The tail of up to 31 texels goes through the plain loop; when nothing is left the subspan is
  // empty and adds 0.
  std::uint32_t total = ReadLoop(pixels.subspan(i));
  for (const std::uint32_t v : lanes) total += v;
  return total;
}

__attribute__((target("avx2"))) std::uint32_t ReadWideAvx2(std::span<const Color32> pixels) {
  std::size_t i = 0;
  __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
  // Sixteen texels are 64 bytes, one cache line, so one prefetch serves both loads of a round.
  for (; i + 16 <= pixels.size(); i += 16) {
    PrefetchAhead(&pixels[i]);
    a = _mm256_add_epi32(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&pixels[i])));
    b = _mm256_add_epi32(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&pixels[i + 8])));
  }
  std::uint32_t lanes[8];
  const __m256i sum = _mm256_add_epi32(a, b);
  std::memcpy(lanes, &sum, sizeof lanes);
  std::uint32_t total = ReadLoop(pixels.subspan(i));
  for (const std::uint32_t v : lanes) total += v;
  return total;
}

// SSE2 belongs to every x86-64 processor, so this version needs no target attribute and serves as
// the fallback.
std::uint32_t ReadWideSse2(std::span<const Color32> pixels) {
  std::size_t i = 0;
  __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
  for (; i + 8 <= pixels.size(); i += 8) {
    a = _mm_add_epi32(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pixels[i])));
    b = _mm_add_epi32(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pixels[i + 4])));
  }
  std::uint32_t lanes[4];
  const __m128i sum = _mm_add_epi32(a, b);
  std::memcpy(lanes, &sum, sizeof lanes);
  std::uint32_t total = ReadLoop(pixels.subspan(i));
  for (const std::uint32_t v : lanes) total += v;
  return total;
}
#endif

std::uint32_t ReadWide(std::span<const Color32> pixels) {
#if defined(__x86_64__)
  // Asked once and kept in statics, so the timed calls do not repeat the processor query.
  static const bool hasAvx512 = __builtin_cpu_supports("avx512f");
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx512) return ReadWideAvx512(pixels);
  return hasAvx2 ? ReadWideAvx2(pixels) : ReadWideSse2(pixels);
#else
  // Off x86-64 the wide read is the plain loop itself, so fast/read and fast/loop then measure
  // against the same code.
  return ReadLoop(pixels);
#endif
}

// Called after the timing loop, when iterations() holds the final count. A 1024 × 1024 floor
// counts 4,194,304 bytes an iteration, from which the library derives the throughput it prints.
void SetBytes(benchmark::State& state, const std::vector<Color32>& floor) {
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(floor.size() * sizeof(Color32)));
}

void BM_ClassifyPaintReference(benchmark::State& state) {
  // Floor builds each size on first use and keeps it, so painting happens outside the timed loop
  // and the benchmarks that call Floor read the same pixels.
  const auto& floor = Floor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::ClassifyPaintReference(floor, kPlayerMap, kRivalMaps));
  }
  SetBytes(state, floor);
}

void BM_ClassifyPaint(benchmark::State& state) {
  const auto& floor = Floor(static_cast<int>(state.range(0)));
  // Compared once before timing, so a fast but wrong count yields no figure: after SkipWithError
  // the loop body does not run, the reporter drops the run, and the table shows nan.
  if (game::ClassifyPaint(floor, kPlayerMap, kRivalMaps) !=
      game::ClassifyPaintReference(floor, kPlayerMap, kRivalMaps)) {
    state.SkipWithError("counts differ from the reference");
  }
  for (auto _ : state) benchmark::DoNotOptimize(game::ClassifyPaint(floor, kPlayerMap, kRivalMaps));
  SetBytes(state, floor);
}

// The floor in the busiest level's colours, which the measurement tells apart more cheaply.
void BM_ClassifyPaintLevelColours(benchmark::State& state) {
  // The same walks as Floor(size) with other colours, so a difference from BM_ClassifyPaint comes
  // from the colours and not from the painted shapes.
  const auto& floor = bench::LevelFloor(static_cast<int>(state.range(0)));
  if (game::ClassifyPaint(floor, bench::kLevelPlayerMap, bench::kLevelRivalMaps) !=
      game::ClassifyPaintReference(floor, bench::kLevelPlayerMap, bench::kLevelRivalMaps)) {
    state.SkipWithError("counts differ from the reference");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        game::ClassifyPaint(floor, bench::kLevelPlayerMap, bench::kLevelRivalMaps));
  }
  SetBytes(state, floor);
}

// The path processors without AVX-512 take.
void BM_ClassifyPaintAvx2(benchmark::State& state) {
  const auto& floor = Floor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The kernel is named outright, so this times the AVX2 path even on a processor that has
    // AVX-512.
    benchmark::DoNotOptimize(
        game::ClassifyPaintOn(game::PaintKernel::Avx2, floor, kPlayerMap, kRivalMaps));
  }
  SetBytes(state, floor);
}

// The path processors without AVX2 take.
void BM_ClassifyPaintSse2(benchmark::State& state) {
  const auto& floor = Floor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        game::ClassifyPaintOn(game::PaintKernel::Sse2, floor, kPlayerMap, kRivalMaps));
  }
  SetBytes(state, floor);
}

void BM_ReadWide(benchmark::State& state) {
  const auto& floor = Floor(static_cast<int>(state.range(0)));
  // DoNotOptimize uses the sum; without it the compiler could drop the whole read.
  for (auto _ : state) benchmark::DoNotOptimize(ReadWide(floor));
  SetBytes(state, floor);
}

void BM_ReadLoop(benchmark::State& state) {
  const auto& floor = Floor(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadLoop(floor));
  SetBytes(state, floor);
}

// PrintRatios looks these up by function name and size, so a renamed benchmark or a size missing
// here turns its cells into nan. The sizes repeat kFloorSizes.
BENCHMARK(BM_ClassifyPaintReference)->Arg(512)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ClassifyPaint)->Arg(512)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ClassifyPaintLevelColours)->Arg(512)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ClassifyPaintAvx2)->Arg(512)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ClassifyPaintSse2)->Arg(512)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ReadWide)->Arg(512)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ReadLoop)->Arg(512)->Arg(1024)->Arg(2048);

// Runs report in their own unit, so times are brought to nanoseconds before they are compared:
// 0.25 ms becomes 250,000.
double Nanoseconds(double time, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kSecond: return time * 1e9;
    case benchmark::kMillisecond: return time * 1e6;
    case benchmark::kMicrosecond: return time * 1e3;
    case benchmark::kNanosecond: break;
  }
  return time;
}

// The console output as usual, keeping each run's time for the closing table.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so piped output stays plain text.
  RecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      // Aggregate rows such as mean and standard deviation are not timings of a run, and a failed
      // run has no usable time.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // With repetitions the fastest one stands: the others were disturbed.
      const double ns = Nanoseconds(run.GetAdjustedRealTime(), run.time_unit);
      // emplace leaves an existing entry alone and reports it through `first`. Repetitions of 900,
      // 850 and 870 ns store 900, then 850, and stay at 850.
      const auto [it, first] = nanoseconds.emplace(run.run_name.str(), ns);
      if (!first) it->second = std::min(it->second, ns);
    }
    // The base class still prints every run, including those left out of the map.
    ConsoleReporter::ReportRuns(reports);
  }
  // Keyed by run name with its argument, such as "BM_ReadWide/1024".
  std::map<std::string, double> nanoseconds;
};

void PrintRatios(const RecordingReporter& reporter) {
  std::printf("\n%-5s %7s %13s %10s %10s %10s %10s %10s %10s %10s %10s %10s\n", "size",
              "painted", "reference_ns", "fast_ns", "avx2_ns", "sse2_ns", "read_ns", "loop_ns",
              "fast/read", "fast/loop", "level_ns", "level/read");
  for (const int size : kFloorSizes) {
    const std::string arg = "/" + std::to_string(size);
    const auto find = [&](const char* name) {
      const auto it = reporter.nanoseconds.find(name + arg);
      // A benchmark left out by a filter, or failed, gives NaN, which carries through the
      // divisions, so the table still prints with nan in those cells.
      return it == reporter.nanoseconds.end() ? std::nan("") : it->second;
    };
    const double fast = find("BM_ClassifyPaint");
    const double read = find("BM_ReadWide");
    const double loop = find("BM_ReadLoop");
    const double level = find("BM_ClassifyPaintLevelColours");
    // A fast time of 300,000 ns over a read of 200,000 ns prints as 1.50. The painted share holds
    // for the level colours too, as both floors come from the same walks.
    std::printf("%-5d %6.1f%% %13.0f %10.0f %10.0f %10.0f %10.0f %10.0f %10.2f %10.2f %10.0f %10.2f\n",
                size, 100.0 * PaintedShare(Floor(size)), find("BM_ClassifyPaintReference"), fast,
                find("BM_ClassifyPaintAvx2"), find("BM_ClassifyPaintSse2"), read, loop,
                fast / read, fast / loop, level, level / read);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the library's own flags out of argv, so whatever remains is unknown and ends
  // the program before anything is timed.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The reporter belongs to main, so its times are still there after Shutdown, and the table comes
  // last, below the usual output.
  PrintRatios(reporter);
  return 0;
}
