// The cost of a frame in the window at the phone's half size (540 x 960), on whatever GL the
// machine gives (Mesa's software renderer here): the game's step and the drawing, timed apart,
// on the first level and on the busiest.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "hosts/desktop/desktop_host.h"
#include "platform/settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string DataDir(int level) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brushclash-bench-window-" + std::to_string(::getpid()) + "-" + std::to_string(level));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  platform::Settings(dir).SetInt("level", level);
  return dir.string();
}

// A window on `level`, a few seconds into an autopilot match.
std::unique_ptr<hosts::DesktopHost> WindowInPlay(const std::string& dataDir, std::string* problem) {
  hosts::DesktopOptions o;
  o.session.contentDir = BRUSHCLASH_CONTENT_DIR;
  o.session.dataDir = dataDir;
  o.session.autopilot = true;
  auto host = std::make_unique<hosts::DesktopHost>(o);
  if (!host->OpenWindow(problem)) return nullptr;
  host->Start();
  host->StepFrames(180);
  return host;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_WindowFrame(benchmark::State& state) {
  // Without a display the window is drawn offscreen, as the tests draw it.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const int level = static_cast<int>(state.range(0));
  const std::string dir = DataDir(level);
  std::string problem;
  auto host = WindowInPlay(dir, &problem);
  if (!host) {
    state.SkipWithError(("no window: " + problem).c_str());
    return;
  }
  double simulation = 0.0, drawing = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    host->session().StepFrames(1);
    const Clock::time_point stepped = Clock::now();
    host->Redraw();
    const Clock::time_point drawn = Clock::now();
    simulation += Seconds(stepped - start);
    drawing += Seconds(drawn - stepped);
    state.SetIterationTime(Seconds(drawn - start));
    if (host->engine().time().now > 40.0) {
      host.reset();
      host = WindowInPlay(dir, &problem);
    }
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["simulation_ms"] = simulation * 1000.0 / frames;
  state.counters["drawing_ms"] = drawing * 1000.0 / frames;
}
BENCHMARK(BM_WindowFrame)->Arg(1)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
