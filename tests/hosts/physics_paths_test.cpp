// The physics world's default path remembers what did not move from one step or query to the
// next; its plain path works everything out afresh each time. A whole match played both ways
// must come out the same, line for line: a pose, a bound or a look-up the default path fails to
// bring over shows up as a different match.
#include <sstream>
#include <string>

#include "platform/physics/physics_world.h"
#include "platform/settings/settings.h"
#include "support/match_fixture.h"

namespace {

using testing_support::MatchOptions;
using testing_support::TempDir;

struct Match {
  int level;
  std::uint64_t seed;
  const char* what;
  friend void PrintTo(const Match& m, std::ostream* os) {
    *os << "level " << m.level << ", seed " << m.seed << ": " << m.what;
  }
};

// Busy floors with knock-outs both ways: limbs let go and fall, a brush becomes a loose body,
// a front trigger turns solid, objects are destroyed while others query the world. Each match
// is played up to its end or kMatchSeconds of game time, whichever comes first.
constexpr Match kMatches[] = {
    {12, 11, "seven rivals: one knocked out, then the player"},
    {12, 4, "seven rivals, two of them knocked out"},
    {10, 1, "push-backs, then a rival knocked out"},
};
constexpr double kMatchSeconds = 12.0;

std::string PlayedTrace(const Match& m, bool plain) {
  TempDir data;
  platform::Settings(data.str()).SetInt("level", m.level);
  std::ostringstream trace;
  hosts::HeadlessOptions o = MatchOptions(data, m.seed);
  o.keepTrace = false;
  o.trace = &trace;
  o.autopilot = true;
  hosts::HeadlessHost host(o);
  host.Start();
  host.engine().physics().SetPlainSync(plain);
  const bool ended = host.RunUntil(
      [&] {
        return host.results().back().result != "none" || host.engine().time().now > kMatchSeconds;
      },
      static_cast<int>(60 * (kMatchSeconds + 1)));
  EXPECT_TRUE(ended) << m.what;
  EXPECT_EQ(host.engine().physics().plainSync(), plain);
  return trace.str();
}

class PhysicsPaths : public ::testing::TestWithParam<Match> {};

TEST_P(PhysicsPaths, TheDefaultPathPlaysTheSameMatchAsThePlainOne) {
  const std::string plain = PlayedTrace(GetParam(), true);
  EXPECT_NE(plain.find("\"event\":\"knockout\""), std::string::npos) << GetParam().what;
  EXPECT_EQ(PlayedTrace(GetParam(), false), plain) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(BusyMatches, PhysicsPaths, ::testing::ValuesIn(kMatches),
                         [](const ::testing::TestParamInfo<Match>& info) {
                           return "Level" + std::to_string(info.param.level) + "Seed" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
