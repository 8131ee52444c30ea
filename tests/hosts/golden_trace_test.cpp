// Golden traces: the golden matches (support/golden_matches.h) played headless must hash to the
// values committed there.
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_matches.h"

namespace {

using testing_support::GoldenMatch;
using testing_support::Hex;

class GoldenTraceTest : public ::testing::TestWithParam<GoldenMatch> {};

TEST_P(GoldenTraceTest, TheMatchPlaysExactlyAsCommitted) {
  const GoldenMatch& c = GetParam();
  testing_support::TempDir data;
  std::ostringstream out;
  hosts::HeadlessHost host(testing_support::GoldenOptions(data, c, &out));
  EXPECT_EQ(host.Run(), 0);
  const std::string trace = out.str();
  ASSERT_NE(trace.find("\"event\":\"summary\""), std::string::npos) << "the run reached its end";
  EXPECT_NE(trace.find("\"event\":\"standings\""), std::string::npos) << "the floor was measured";
  EXPECT_EQ(Hex(testing_support::Fnv1a(trace)), Hex(c.hash))
      << "seed " << c.seed << ", level " << c.level << ": the match does not play as committed";
}

// The page loads the first scene a step a task; the match it then plays is the committed one.
TEST_P(GoldenTraceTest, AStartRunStepByStepPlaysTheSameMatch) {
  const GoldenMatch& c = GetParam();
  testing_support::TempDir data;
  std::ostringstream out;
  hosts::HeadlessHost host(testing_support::GoldenOptions(data, c, &out));
  host.BeginStart();
  // Each step in order (the navigation mesh's bake may take several calls).
  std::vector<std::string> steps;
  for (;;) {
    const std::string next(host.startProgress().next);
    if (steps.empty() || steps.back() != next) steps.push_back(next);
    if (host.AdvanceStart()) break;
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"screens", "arena", "player", "navigation", "creation", "first enable"}));
  while (host.StepRun()) {
  }
  EXPECT_EQ(Hex(testing_support::Fnv1a(out.str())), Hex(c.hash))
      << "seed " << c.seed << ", level " << c.level << ": a start in steps changed the match";
}

INSTANTIATE_TEST_SUITE_P(Matches, GoldenTraceTest, ::testing::ValuesIn(testing_support::kGoldenMatches),
                         testing_support::GoldenName);

}  // namespace
