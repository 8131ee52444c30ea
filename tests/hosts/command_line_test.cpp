// The game's outside surface: the command line and the input-script format.
#include <gtest/gtest.h>

#include "hosts/cli.h"
#include "hosts/headless/input_script.h"

namespace {

using hosts::InputScript;
using hosts::ParseCommandLine;

TEST(CommandLineTest, OptionsAreReadAsGiven) {
  const auto cl = ParseCommandLine({"--headless", "--fps", "30", "--seed", "77", "--matches", "3",
                                    "--then", "restart", "--max-seconds", "50", "--trace", "t.jsonl",
                                    "--data-dir", "D", "--level", "4"});
  EXPECT_TRUE(cl.headless);
  EXPECT_EQ(cl.options.fps, 30);
  EXPECT_EQ(cl.options.seed, 77u);
  EXPECT_EQ(cl.options.matches, 3);
  EXPECT_EQ(cl.options.then, hosts::Then::Restart);
  EXPECT_EQ(cl.options.maxSeconds, 50.0);
  EXPECT_EQ(cl.traceFile, "t.jsonl");
  EXPECT_EQ(cl.options.dataDir, "D");
  EXPECT_EQ(cl.level, 4);
  EXPECT_EQ(ParseCommandLine({"--headless", "--matches", "2"}).options.then, hosts::Then::Next);
}

TEST(CommandLineTest, BadArgumentsAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--fps", "0"}, "--fps expects a number from 1"},
      {{"--fps", "sixty"}, "--fps expects"},
      {{"--seed", "-1"}, "--seed expects"},
      {{"--max-seconds", "0"}, "--max-seconds expects seconds above 0"},
      {{"--then", "later"}, "--then expects next or restart"},
      {{"--trace"}, "--trace needs a value"},
      {{"--paint"}, "unknown argument '--paint'"},
      {{"--autopilot", "--input", "x.json"}, "give one"},
  };
  for (const Case& c : cases) {
    try {
      ParseCommandLine(c.args);
      ADD_FAILURE() << c.args[0] << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(InputScriptTest, StepsHoldFromTheirFrameOn) {
  const InputScript s = InputScript::Parse(
      R"({"screen": {"width": 720, "height": 1280},
          "steps": [{"frame": 30, "down": true, "x": 540, "y": 400},
                    {"frame": 40, "down": true, "x": 560, "y": 700},
                    {"frame": 90, "down": false}]})",
      "tap.json");
  EXPECT_EQ(s.width, 720);
  EXPECT_EQ(s.height, 1280);
  EXPECT_EQ(s.At(29), nullptr);
  EXPECT_TRUE(s.At(30)->down);
  EXPECT_EQ(s.At(39)->position, platform::Vec2(540, 400));
  EXPECT_EQ(s.At(89)->position, platform::Vec2(560, 700));
  EXPECT_FALSE(s.At(1000)->down);
  EXPECT_EQ(s.At(1000)->position, platform::Vec2(560, 700)) << "a step without x, y keeps the last position";
}

TEST(InputScriptTest, AMalformedScriptIsRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"[", "not valid JSON"},
      {"[]", "expected an object"},
      {R"({"steps": {}})", "$.steps: expected an array"},
      {R"({"steps": [{"down": true, "x": 1, "y": 2}]})", "$.steps[0].frame"},
      {R"({"steps": [{"frame": 3, "down": "yes", "x": 1, "y": 2}]})", "$.steps[0].down"},
      {R"({"steps": [{"frame": 3, "down": true}]})", "needs a position"},
      {R"({"steps": [{"frame": 3, "down": true, "x": 1}]})", "both x and y"},
      {R"({"steps": [{"frame": 5, "down": false}, {"frame": 5, "down": false}]})", "increasing frame order"},
      {R"({"screen": {"width": 0, "height": 10}, "steps": []})", "$.screen.width"},
  };
  for (const Case& c : cases) {
    try {
      InputScript::Parse(c.text, "bad.json");
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("bad.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

}  // namespace
