// The soak: 300 loads of the busiest level's scene in one process, a second of play each. The
// resident memory must stay flat: after the first ten loads (caches, the allocator's pools) it
// may grow by less than 1 MB. Prints the figures; exits 1 when it grows more. In the sanitizer
// build freed memory waits in quarantine, so there only the leak check at exit judges.
// bench_soak [FRAMES]: frames of play per load (default 60).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/settings/settings.h"

namespace {

constexpr int kLoads = 300;
constexpr int kWarmLoads = 10;
constexpr long kMostGrowthKb = 1024;

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  // Left to itself the allocator raises its threshold for giving large blocks back to the
  // system after the first 4 MB floor is freed, and keeps the next ones: a one-off step that
  // says nothing about the game. A fixed threshold keeps to what the game holds.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const auto dir = std::filesystem::temp_directory_path() / ("brushclash-soak-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  platform::Settings(dir).SetInt("level", 12);
  long warm = 0, last = 0;
  {
    hosts::HeadlessOptions o;
    o.contentDir = BRUSHCLASH_CONTENT_DIR;
    o.dataDir = dir.string();
    o.autopilot = true;
    hosts::HeadlessHost host(o);
    host.Start();
    for (int load = 1; load <= kLoads; ++load) {
      host.StepFrames(frames);
      host.engine().LoadScene(0);
      host.StepFrames(1);
      if (load == kWarmLoads) warm = ResidentKb();
    }
    last = ResidentKb();
  }
  std::filesystem::remove_all(dir);
  const long growth = last - warm;
  std::printf("soak: %d scene loads; resident memory %ld KB after %d, %ld KB after %d: %+ld KB ", kLoads,
              warm, kWarmLoads, last, kLoads, growth);
#if defined(__SANITIZE_ADDRESS__)
  // Freed memory waits in quarantine here, so the growth says nothing; the leak check at exit judges.
  std::printf("(not judged under the address sanitizer; its leak check at exit is)\n");
  return 0;
#else
  std::printf("(at most %ld)\n", kMostGrowthKb);
  return growth < kMostGrowthKb ? 0 : 1;
#endif
}
