// The cost of a match: one whole frame of a seven-rival match, one physics step and one
// navigation update of the full arena, and a whole headless match played by the autopilot.
// The whole match also reports how fast the game runs against its own clock: `sim_s_per_s` is
// the simulated seconds played per wall-clock second (times real time), `sim_s` the game time
// of an average match (a knock-out ends a match before its 45 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "hosts/headless/headless_host.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/physics_world.h"
#include "platform/settings/settings.h"

namespace {

// The last level brings seven rivals: the busiest floor the game has.
constexpr int kBusiestLevel = 12;

std::string DataDir(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brushclash-bench-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  platform::Settings(dir).SetInt("level", kBusiestLevel);
  return dir.string();
}

// A match on the busiest level, a few seconds into play, painted by the autopilot.
std::unique_ptr<hosts::HeadlessHost> MatchInPlay(const std::string& dataDir) {
  hosts::HeadlessOptions o;
  o.contentDir = BRUSHCLASH_CONTENT_DIR;
  o.dataDir = dataDir;
  o.autopilot = true;
  auto host = std::make_unique<hosts::HeadlessHost>(o);
  host->Start();
  host->StepFrames(180);
  return host;
}

void BM_MatchFrame(benchmark::State& state) {
  const std::string dir = DataDir("frame");
  auto host = MatchInPlay(dir);
  for (auto _ : state) {
    host->StepFrames(1);
    if (host->engine().time().now > 40.0) {
      state.PauseTiming();
      host = MatchInPlay(dir);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& state) {
  auto host = MatchInPlay(DataDir("physics"));
  for (auto _ : state) host->engine().physics().Step(0.02f);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_NavigationUpdate(benchmark::State& state) {
  auto host = MatchInPlay(DataDir("nav"));
  for (auto _ : state) host->engine().nav().Update(1.0f / 60.0f);
}
BENCHMARK(BM_NavigationUpdate)->Unit(benchmark::kMicrosecond);

void BM_WholeMatch(benchmark::State& state) {
  const std::string dir = DataDir("whole");
  std::uint64_t seed = 1;
  double simulated = 0.0;
  for (auto _ : state) {
    hosts::HeadlessOptions o;
    o.contentDir = BRUSHCLASH_CONTENT_DIR;
    o.dataDir = dir;
    o.autopilot = true;
    o.seed = seed++;
    hosts::HeadlessHost host(o);
    benchmark::DoNotOptimize(host.Run());
    for (const hosts::MatchResult& r : host.results()) simulated += r.seconds;
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["sim_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
// Rates over wall-clock time: a match is played on one thread, so it is the same as its CPU time
// only on an idle core.
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
