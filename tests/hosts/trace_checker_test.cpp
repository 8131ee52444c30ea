// The trace checker: a whole match's trace fits, and each way a line can break is named with its
// line number; the command line prints the same and says so in its exit status.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "hosts/headless/trace_checker.h"
#include "platform/settings/settings.h"
#include "support/game_process.h"
#include "support/match_fixture.h"

namespace {

using testing_support::RunGame;
using testing_support::TempDir;

// One autopilot match of the busiest level, as --trace writes it.
std::string PlayedTrace(const TempDir& data) {
  // The host writes through the pointer in o.trace, so the stream is declared before the host and
  // outlives it.
  std::ostringstream trace;
  hosts::HeadlessOptions o = testing_support::MatchOptions(data, 3);
  o.trace = &trace;
  o.autopilot = true;
  o.maxSeconds = 60;
  hosts::HeadlessHost host(o);
  // The level is chosen through the host's settings, so it has to be set before Run plays the
  // match.
  host.settings().SetInt("level", 12);
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value; after a failed run the caller still gets whatever was traced.
  EXPECT_EQ(host.Run(), 0);
  return trace.str();
}

TEST(TraceCheckerTest, APlayedMatchFitsEveryDeclaredEvent) {
  TempDir data;
  std::istringstream trace(PlayedTrace(data));
  const hosts::TraceCheck check = hosts::CheckTrace(trace);
  // An empty or very short trace would have no problems either, so the line count shows that a
  // match was really played.
  EXPECT_GT(check.lines, 50);
  for (const hosts::TraceProblem& p : check.problems) ADD_FAILURE() << "line " << p.line << ": " << p.what;
}

// A row's position in the table also fixes the line number at which its problem is expected.
struct BrokenLine {
  const char* line;
  const char* problem;  // what the checker says, in part
};

// All the broken lines go into one trace, so the checker must carry on after each problem and
// report exactly one per broken line, in order.
TEST(TraceCheckerTest, EachBrokenLineIsNamedWithItsReason) {
  const BrokenLine cases[] = {
      {R"({"match":1,"frame":0,"time":0,"event":"state")", "not a JSON object"},
      {R"([1, 2])", "not a JSON object"},
      {R"({"frame":0,"match":1,"time":0,"event":"dive"})", "begins with frame where match belongs"},
      {R"({"match":1,"frame":0,"time":0})", "has no event"},
      {R"({"match":0,"frame":0,"time":0,"event":"dive"})", "match is not a whole number from 1"},
      {R"({"match":1,"frame":-1,"time":0,"event":"dive"})", "frame is not a whole number from 0"},
      {R"({"match":1,"frame":0,"time":"0","event":"dive"})", "time is not a number from 0"},
      {R"({"match":1,"frame":0,"time":0,"event":"state","state":"Paused"})", "state.state has an unexpected value"},
      {R"({"match":1,"frame":0,"time":0,"event":"knockout","name":"Ruby","by":"rival"})",
       "knockout has fields [name, by], not [by, name]"},
      {R"({"match":1,"frame":0,"time":0,"event":"dive","deep":true})", "dive has fields [deep], not []"},
      {R"({"match":1,"frame":0,"time":0,"event":"color","widget":"playerSliderColor","rgba":[0,0,300,255]})",
       "color.rgba has an unexpected value"},
      {R"({"match":1,"frame":0,"time":0,"event":"player","pos":[1,2],"speed":9})", "player.pos has an unexpected value"},
      {R"({"match":1,"frame":0,"time":0,"event":"report","report":"level_started","won":true,"level":"1"})",
       "not [report, level] or [report, won, score, level]"},
  };
  std::string text = R"({"match":1,"frame":0,"time":0,"event":"scene","level":1})"
                     "\n";
  for (const BrokenLine& c : cases) text += std::string(c.line) + "\n";
  // An event the checker does not know is allowed: a newer game's trace still reads.
  text += R"({"match":1,"frame":3,"time":0.05,"event":"rainbow","hue":7})"
          "\n";
  std::istringstream trace(text);
  const hosts::TraceCheck check = hosts::CheckTrace(trace);
  // The two extra lines are the valid scene line in front and the unknown event at the end: 13
  // cases make 15 lines.
  EXPECT_EQ(check.lines, static_cast<int>(std::size(cases)) + 2);
  // Fatal, because the loop below indexes problems by case and would read past the end if there
  // were fewer.
  ASSERT_EQ(check.problems.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(check.problems[i].line, static_cast<int>(i) + 2) << cases[i].line;
    EXPECT_NE(check.problems[i].what.find(cases[i].problem), std::string::npos)
        << cases[i].line << " gave: " << check.problems[i].what;
  }
}

TEST(TraceCheckerTest, TheCommandLinePrintsEachProblemAndFailsOnAny) {
  TempDir dir;
  const std::string good = (dir.path() / "good.jsonl").string(), bad = (dir.path() / "bad.jsonl").string();
  {
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the game reads them.
    std::ofstream(good) << PlayedTrace(dir);
    std::ofstream(bad) << R"({"match":1,"frame":0,"time":0,"event":"scene","level":"one"})" << '\n';
  }
  const testing_support::GameRun fits = RunGame({"check-trace", good});
  EXPECT_EQ(fits.status, 0) << fits.out << fits.err;
  EXPECT_NE(fits.out.find(" that do not fit"), std::string::npos) << fits.out;
  // The leading comma pins the count to exactly 0; without it, "10 that do not fit" would match
  // too.
  EXPECT_NE(fits.out.find(", 0 that do not fit"), std::string::npos) << fits.out;

  const testing_support::GameRun broken = RunGame({"check-trace", bad});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, bad + ":1: scene.level has an unexpected value \"one\"\n1 lines, 1 that do not fit\n");

  const testing_support::GameRun missing = RunGame({"check-trace", (dir.path() / "none.jsonl").string()});
  // Status 2 means that nothing could be checked, here for a file that was never created and below
  // for a missing argument, while 1 means that a line did not fit.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(RunGame({"check-trace"}).status, 2);
}

}  // namespace
