// The same seed, pointer and frame times give the same match, line for line; the autopilot
// plays from its own generator, so switching it on does not change what the rivals draw.
#include <sstream>

#include "platform/core/trace.h"
#include "support/match_fixture.h"

namespace {

using testing_support::MatchOptions;
using testing_support::TempDir;

// Plays one run in a data folder of its own and returns its trace as text, so nothing saved by one
// run can reach the next. Without the autopilot a scripted tap takes its place as input.
std::string PlayedTrace(std::uint64_t seed, bool autopilot, int fps = 60) {
  TempDir data;
  std::ostringstream trace;
  hosts::HeadlessOptions o = MatchOptions(data, seed, fps);
  // The trace is collected through the stream below, so the host is told not to keep its lines as
  // well.
  o.keepTrace = false;
  o.trace = &trace;
  o.autopilot = autopilot;
  if (!autopilot) o.input = testing_support::TapAt(10);
  o.maxSeconds = 50;
  hosts::HeadlessHost host(o);
  EXPECT_EQ(host.Run(), 0);
  return trace.str();
}

TEST(DeterminismTest, AWholeMatchPlaysTheSameTwiceWithTheSameSeed) {
  for (const bool autopilot : {false, true}) {
    const std::string first = PlayedTrace(7, autopilot);
    // Two empty traces would also compare equal, so the first must hold real content before the
    // comparison means anything.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(first, PlayedTrace(7, autopilot)) << (autopilot ? "autopilot" : "scripted");
  }
  // Shows that the seed reaches the match; a trace that ignored it would pass the equality checks
  // above.
  EXPECT_NE(PlayedTrace(7, true), PlayedTrace(8, true)) << "another seed plays another match";
}

TEST(DeterminismTest, TheLastLineIsTheSummaryOfEveryMatch) {
  TempDir data;
  hosts::HeadlessOptions o = MatchOptions(data, 3);
  o.autopilot = true;
  o.matches = 2;
  o.then = hosts::Then::Restart;
  hosts::HeadlessHost host(o);
  ASSERT_EQ(host.Run(), 0);
  const auto& lines = host.trace().lines();
  ASSERT_FALSE(lines.empty());
  const auto& summary = lines.back();
  EXPECT_EQ(summary["event"], "summary");
  ASSERT_EQ(summary["matches"].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(summary["matches"][i]["match"], i + 1);
    EXPECT_EQ(summary["matches"][i]["level"], 1);
    const std::string result = summary["matches"][i]["result"];
    EXPECT_TRUE(result == "win" || result == "lose") << result;
  }
  // Restarting after the first match loads the scene again, so two matches leave two scene events.
  EXPECT_EQ(testing_support::Events(host.trace(), "scene").size(), 2u);
}

}  // namespace
