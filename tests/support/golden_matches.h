#pragma once
// The golden matches: whole autopilot matches on the first and the twelfth level, two seeds
// each, at 60 frames a second, and the hash their traces must have. Any change to what a match
// plays (a rule, a tuning value, the content, the physics, the order of a frame, the trace's own
// text) changes a hash. When a change is meant to alter the matches, put the new hashes here in
// the same commit, with a line in its message saying why the matches changed. The headless host,
// the window and the browser build (under Node.js) all play these matches against this one
// table.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/settings/settings.h"
#include "support/match_fixture.h"
#include "support/temp_dir.h"

namespace testing_support {

struct GoldenMatch {
  const char* name;
  std::uint64_t seed;
  int level;
  std::uint64_t hash;  // of the whole trace's text
};

inline constexpr GoldenMatch kGoldenMatches[] = {
    {"Seed1Level1", 1, 1, 0xe9382c633403be8fULL},
    {"Seed2Level1", 2, 1, 0xd3e2a1f7ac023168ULL},
    {"Seed1Level12", 1, 12, 0x3a734166e5b4c19eULL},
    {"Seed2Level12", 2, 12, 0xb7037f3bc8b34ab2ULL},
};

/// 64-bit FNV-1a: small, and the same on every machine.
inline std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

inline std::string Hex(std::uint64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%016llx", static_cast<unsigned long long>(v));
  return buffer;
}

/// Options that play `match` in `data` with the autopilot to its result screen, its trace going
/// to `trace`; the match's level is stored in `data` for the host to start on.
/// One autopilot match of `level` from `seed` at 60 frames a second, to its result screen (or a
/// minute of play), its trace written to `trace`.
inline hosts::HeadlessOptions AutopilotMatchOptions(const TempDir& data, int level, std::uint64_t seed,
                                                    std::ostream* trace) {
  hosts::HeadlessOptions o = MatchOptions(data, seed, 60);
  o.keepTrace = false;
  o.trace = trace;
  o.autopilot = true;
  o.maxSeconds = 60;
  platform::Settings(data.path()).SetInt("level", level);
  return o;
}

inline hosts::HeadlessOptions GoldenOptions(const TempDir& data, const GoldenMatch& match, std::ostream* trace) {
  return AutopilotMatchOptions(data, match.level, match.seed, trace);
}

/// The test name of a golden match's case.
inline std::string GoldenName(const ::testing::TestParamInfo<GoldenMatch>& info) { return info.param.name; }

}  // namespace testing_support
