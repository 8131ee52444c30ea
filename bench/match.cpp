// The cost of a match: one whole frame of a seven-rival match, one physics step and one
// navigation update of the full arena, and a whole headless match played by the autopilot;
// then whole matches of the busiest level made busier or quieter (rivals) and finer or coarser
// (the floor's paint), from a copy of the content the benchmark writes.
// The whole match also reports how fast the game runs against its own clock: `sim_s_per_s` is
// the simulated seconds played per wall-clock second (times real time), `sim_s` the game time
// of an average match (a knock-out ends a match before its 45 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "hosts/headless/headless_host.h"
#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "rivals/enemy.h"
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

// The busiest level with `rivals` rivals (at least the three the loader asks for) on a floor of
// `texels` × `texels`: rivals stand on a ring round the middle, facing in, their kinds taken in
// turn, each in a colour of its own.
std::string ContentVariant(int rivals, int texels) {
  const std::filesystem::path from = BRUSHCLASH_CONTENT_DIR;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brushclash-bench-content-" + std::to_string(::getpid()) + "-" +
                    std::to_string(rivals) + "-" + std::to_string(texels));
  std::filesystem::create_directories(dir);
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(from / "scene.json"));
  nlohmann::json levels = nlohmann::json::parse(std::ifstream(from / "levels.json"));
  scene["arena"]["floor"]["paintWidth"] = texels;
  scene["arena"]["floor"]["paintHeight"] = texels;
  nlohmann::json& level = levels["levels"][kBusiestLevel - 1];
  const char* kinds[] = {"hunter", "walker", "scout"};
  level["enemies"] = level["names"] = level["enemyColors"] = level["enemyMapColors"] =
      nlohmann::json::array();
  for (int k = 0; k < std::max(rivals, 3); ++k) {
    const std::string id = "bench_" + std::to_string(k);
    const double angle = 2.0 * std::numbers::pi * k / std::max(rivals, 3);
    scene["rivals"][id] = {{"kind", kinds[k % 3]},
                           {"position", {11.0 * std::sin(angle), 0, 11.0 * std::cos(angle)}},
                           {"yaw", angle * 180.0 / std::numbers::pi - 180.0}};
    // Red and blue tell painters apart: every rival has a red of its own.
    const nlohmann::json colour = {10 + 12 * k, 20 * (k % 8), 250 - 7 * k, 255};
    level["enemies"].push_back(id);
    level["names"].push_back("Rival" + std::to_string(k));
    level["enemyColors"].push_back(colour);
    level["enemyMapColors"].push_back(colour);
  }
  std::ofstream(dir / "scene.json") << scene.dump(2);
  std::ofstream(dir / "levels.json") << levels.dump(2);
  return dir.string();
}

// Whole matches of the variant; with fewer than three rivals, the ones past the first `rivals`
// leave the arena as soon as they are spawned.
void BM_WholeMatchVariant(benchmark::State& state) {
  const int rivals = static_cast<int>(state.range(0));
  const int texels = static_cast<int>(state.range(1));
  const std::string content = ContentVariant(rivals, texels);
  const std::string dir = DataDir(("variant-" + std::to_string(rivals) + "-" +
                                   std::to_string(texels)).c_str());
  std::uint64_t seed = 1;
  double simulated = 0.0;
  for (auto _ : state) {
    hosts::HeadlessOptions o;
    o.contentDir = content;
    o.dataDir = dir;
    o.autopilot = true;
    o.seed = seed++;
    hosts::HeadlessHost host(o);
    host.Start();
    const auto ended = [&] {
      game::GameManager* match = game::GameManager::Instance;
      while (match && static_cast<int>(match->enemies.size()) > rivals) {
        game::Enemy* extra = match->enemies.back();
        std::erase(match->enemies, extra);
        host.engine().Destroy(extra->object());
      }
      return !host.results().empty() && host.results().back().result != "none";
    };
    host.RunUntil(ended, 60 * 60);
    simulated += host.results().back().seconds;
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["sim_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeMatchVariant)
    ->ArgNames({"rivals", "texels"})
    ->Args({1, 1024})
    ->Args({3, 1024})
    ->Args({7, 1024})
    ->Args({15, 1024})
    ->Args({7, 512})
    ->Args({7, 2048})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
