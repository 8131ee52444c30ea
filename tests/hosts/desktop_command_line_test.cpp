// The window's part of the command line: screenshots, gizmos, the window check, the trace, and
// what only a window takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/cli.h"

namespace {

using hosts::ParseCommandLine;

TEST(DesktopCommandLineTest, WindowOptionsAreReadAsGiven) {
  const auto cl = ParseCommandLine({"--screenshot", "shot.png", "--after-frames", "120", "--gizmos",
                                    "--autopilot", "--seed", "3", "--mute"});
  EXPECT_FALSE(cl.headless);
  EXPECT_EQ(cl.screenshotFile, "shot.png");
  EXPECT_EQ(cl.afterFrames, 120);
  EXPECT_TRUE(cl.gizmos);
  EXPECT_TRUE(cl.mute);
  // Parsing an empty command line shows that sound is on by default, so the true above comes from
  // the flag.
  EXPECT_FALSE(ParseCommandLine({}).mute);
  EXPECT_TRUE(cl.options.autopilot);
  EXPECT_EQ(cl.options.seed, 3u);
  EXPECT_TRUE(ParseCommandLine({"--has-window"}).hasWindow);
  // A window writes the same trace a headless run does.
  EXPECT_EQ(ParseCommandLine({"--autopilot", "--trace", "t.jsonl"}).traceFile, "t.jsonl");
  // The frame count is optional, which keeps "not given" apart from any number the user could
  // type.
  EXPECT_FALSE(ParseCommandLine({}).afterFrames.has_value());
}

TEST(DesktopCommandLineTest, WindowOptionsThatCannotApplyAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    // A fragment of the expected message, searched for anywhere in it, so the words around it may
    // change freely.
    const char* reason;
  };
  // The first three pair a window option with --headless. The others give a frame count with no
  // screenshot to time, a count of 0 just below the lowest accepted 1, and an option that ends the
  // line without its value.
  const Case cases[] = {
      {{"--headless", "--screenshot", "s.png"}, "not with --headless"},
      {{"--headless", "--gizmos"}, "not with --headless"},
      {{"--headless", "--mute"}, "not with --headless"},
      {{"--after-frames", "10"}, "--after-frames says when to take a --screenshot"},
      {{"--screenshot", "s.png", "--after-frames", "0"}, "--after-frames expects a number from 1"},
      {{"--screenshot"}, "--screenshot needs a value"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    // Stays in force until the end of this pass of the loop, so both the "accepted" failure and a
    // mismatched message are reported with the arguments that caused them.
    SCOPED_TRACE(joined);
    try {
      ParseCommandLine(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
