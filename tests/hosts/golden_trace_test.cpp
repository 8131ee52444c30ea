// Golden traces: whole autopilot matches on the first and the twelfth level, two seeds each,
// whose traces must hash to the values written below. Any change to what a match plays (a rule,
// a tuning value, the content, the physics, the order of a frame, the trace's own text) shows up
// here. When a change is meant to alter the matches, put the new hashes below in the same
// commit, with a line in its message saying why the matches changed.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/settings/settings.h"
#include "support/match_fixture.h"

namespace {

using testing_support::MatchOptions;
using testing_support::TempDir;

// 64-bit FNV-1a: small, and the same on every machine.
std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string Hex(std::uint64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%016llx", static_cast<unsigned long long>(v));
  return buffer;
}

// One match played by the autopilot at 60 frames a second, to its result screen.
std::string PlayedTrace(std::uint64_t seed, int level) {
  TempDir data;
  std::ostringstream trace;
  hosts::HeadlessOptions o = MatchOptions(data, seed);
  o.keepTrace = false;
  o.trace = &trace;
  o.autopilot = true;
  o.maxSeconds = 60;
  hosts::HeadlessHost host(o);
  host.settings().SetInt("level", level);
  EXPECT_EQ(host.Run(), 0);
  return trace.str();
}

struct GoldenCase {
  const char* name;
  std::uint64_t seed;
  int level;
  std::uint64_t hash;
};

class GoldenTraceTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTraceTest, TheMatchPlaysExactlyAsCommitted) {
  const GoldenCase& c = GetParam();
  const std::string trace = PlayedTrace(c.seed, c.level);
  ASSERT_NE(trace.find("\"event\":\"summary\""), std::string::npos) << "the run reached its end";
  EXPECT_NE(trace.find("\"event\":\"standings\""), std::string::npos) << "the floor was measured";
  EXPECT_EQ(Hex(Fnv1a(trace)), Hex(c.hash))
      << "seed " << c.seed << ", level " << c.level << ": the match no longer plays as committed";
}

INSTANTIATE_TEST_SUITE_P(
    Matches, GoldenTraceTest,
    ::testing::Values(GoldenCase{"Seed1Level1", 1, 1, 0x31ae1e0012d577a7ULL},
                      GoldenCase{"Seed2Level1", 2, 1, 0xb2460e57819c900eULL},
                      GoldenCase{"Seed1Level12", 1, 12, 0xd31ab39a87b67133ULL},
                      GoldenCase{"Seed2Level12", 2, 12, 0x5e0f52fa6093eb13ULL}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
