// The game's outside surface: the command line and the input-script format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hosts/cli.h"
#include "hosts/headless/input_script.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

using hosts::InputScript;
using hosts::ParseCommandLine;

// A fresh folder for each test, since the framework builds a new fixture object every time; tests
// that need no files use plain TEST instead.
class CommandLineFiles : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
};

TEST(CommandLineTest, OptionsAreReadAsGiven) {
  // Every value given here is meant to differ from what an option would hold if it were ignored,
  // and the order mixes flags with and without values.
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
  // With several matches and no --then, the run goes on to the next level.
  EXPECT_EQ(ParseCommandLine({"--headless", "--matches", "2"}).options.then, hosts::Then::Next);
}

TEST(CommandLineTest, BadArgumentsAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    // A fragment that must occur somewhere in the message, so the wording around it may change
    // freely.
    const char* reason;
  };
  // Covers values out of range, text that is not a number, a missing or empty value, an unknown
  // flag and two flags that exclude each other. Number forms that a lenient parser would take,
  // such as 0x10, a leading space or inf, are refused too.
  const Case cases[] = {
      {{"--fps", "0"}, "--fps expects a number from 1"},
      {{"--fps", "sixty"}, "--fps expects"},
      {{"--seed", "-1"}, "--seed expects"},
      {{"--max-seconds", "0"}, "--max-seconds expects seconds above 0"},
      {{"--then", "later"}, "--then expects next or restart"},
      {{"--trace"}, "--trace needs a value"},
      {{"--paint"}, "unknown argument '--paint'"},
      {{"--autopilot", "--input", "x.json"}, "give one"},
      {{"--data-dir", ""}, "--data-dir needs a file or folder name"},
      {{"--content", ""}, "--content needs a file or folder name"},
      {{"--input", ""}, "--input needs a file or folder name"},
      {{"--record", ""}, "--record needs a file or folder name"},
      {{"--max-seconds", "0x10"}, "--max-seconds expects seconds above 0"},
      {{"--max-seconds", " 5"}, "--max-seconds expects seconds above 0"},
      {{"--max-seconds", "inf"}, "--max-seconds expects seconds above 0"},
      {{"--fps", "0x10"}, "--fps expects"},
      // A byte that is not UTF-8 is shown, not handed raw to the terminal.
      {{"--\xff"}, "unknown argument '--\\xff'"},
      {{"--fps", "6\xc3"}, "not '6\\xc3'"},
      {{"--then", "n\xc3\xa4" "chste"}, "not 'n\xc3\xa4" "chste'"},
  };
  for (const Case& c : cases) {
    try {
      ParseCommandLine(c.args);
      // Reached only when nothing was thrown; the loop then goes on to the next case. An exception
      // of another type is not caught here and fails the test.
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
  // Before the first step there is no input at all, which is a null pointer and not a step with
  // `down` false.
  EXPECT_EQ(s.At(29), nullptr);
  EXPECT_TRUE(s.At(30)->down);
  // Frame 39 still holds the step of frame 30, and frame 89 that of frame 40: a step lasts until
  // the next one begins, with no blending between positions.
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
  // Roughly from the outside in: the JSON itself, the shape of the document, the fields of a step,
  // then the order of steps. Most reasons name the JSON path of the bad value. Huge numbers are
  // included because they must be refused and not wrapped or rounded into range.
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
      {R"({"screen": {"width": 18446744073709551615, "height": 10}, "steps": []})", "$.screen.width"},
      {R"({"steps": [{"frame": 3, "down": true, "x": 1e300, "y": 2}]})", "$.steps[0].x"},
      {R"({"steps": [{"frame": 3, "down": true, "x": 1, "y": 1e400}]})", "$.steps[0].y: the number 1e400"},
      {"{\"steps\": [], \"screen\": \"\xff\"}", "ill-formed UTF-8 byte; last read: '\"\\xff'"},
      {"{\"steps\": [], \"screen\": \"\xe2\x82\"}", "last read: '\"\\xe2\\x82\"'"},
      {R"({"steps": [{"frame": 18446744073709551615, "down": true, "x": 1, "y": 2}]})", "$.steps[0].frame"},
      {R"({"steps": [{"match": 1, "frame": 3, "down": false}, {"frame": 4, "down": false}]})", "give every step a match"},
      {R"({"steps": [{"match": 0, "frame": 3, "down": false}]})", "$.steps[0].match"},
      {R"({"steps": [{"match": 2, "frame": 3, "down": false}, {"match": 1, "frame": 9, "down": false}]})",
       "increasing match and frame order"},
  };
  for (const Case& c : cases) {
    try {
      InputScript::Parse(c.text, "bad.json");
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message opens with the file name given to Parse.
      EXPECT_EQ(what.rfind("bad.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

TEST_F(CommandLineFiles, ARecordingGoesToAnExistingFolder) {
  // The folder exists but run.json does not, so a record file need not be there beforehand; the
  // path comes back just as it was given.
  const auto cl = ParseCommandLine({"--headless", "--record", (dir_.path() / "run.json").string()});
  EXPECT_EQ(cl.options.recordFile, (dir_.path() / "run.json").string());
}

// One file given to two of the run's flags, however it is spelt (another path to it, a link, a
// hard link, a file not made yet), is refused before anything is opened: exit status 2, one
// line, and the file as it was.
TEST_F(CommandLineFiles, OneFileGivenTwiceIsRefusedAndLeftAsItWas) {
  namespace fs = std::filesystem;
  const fs::path dir = dir_.path();
  const std::string script = R"({"steps": [{"frame": 3, "down": true, "x": 540, "y": 400}]})";
  std::ofstream(dir / "script.json") << script;
  fs::create_symlink(dir / "script.json", dir / "link.json");
  // A hard link is an equal second name for the same file, with nothing in its path to resolve, so
  // comparing normalized paths alone would not catch it.
  fs::create_hard_link(dir / "script.json", dir / "hard.json");
  // Has to exist, or the path through sub/.. would not lead to the script on disk.
  fs::create_directories(dir / "sub");
  // The data folder is only named and never created here, so a run that made it before refusing
  // would show up in the listing below.
  const std::string file = (dir / "script.json").string(), data = (dir / "data").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"the input script as the trace", {"--headless", "--input", file, "--trace", file}},
      {"the input script as the record", {"--headless", "--input", file, "--record", file}},
      {"the record as the trace", {"--headless", "--autopilot", "--record", file, "--trace", file}},
      {"another spelling", {"--headless", "--input", file, "--trace", (dir / "sub" / ".." / "script.json").string()}},
      {"a link to it", {"--headless", "--input", (dir / "link.json").string(), "--trace", file}},
      {"a hard link to it", {"--headless", "--autopilot", "--record", (dir / "hard.json").string(), "--trace", file}},
      {"a file not made yet", {"--headless", "--autopilot", "--record", (dir / "new.json").string(), "--trace",
                               (dir / "sub" / ".." / "." / "new.json").string()}},
      {"the screenshot as the trace", {"--screenshot", (dir / "new.json").string(), "--trace",
                                       (dir / "new.json").string()}},
  };
  // Sorted because directory iteration has no fixed order; two listings can then be compared
  // directly.
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) all.push_back(entry.path().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  // Taken after the links and the subfolder are made and before the first run; every case is held
  // against this same listing.
  const std::vector<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    // Keeps each run's data inside the test's own folder, where the listing would reveal anything
    // written.
    args.insert(args.end(), {"--data-dir", data});
    const testing_support::GameRun run = testing_support::RunGame(args, 20);
    EXPECT_EQ(run.status, 2) << run.err;
    const auto lines = run.errLines();
    // Stops the test here on failure, because the next line reads lines[0].
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("name the same file"), std::string::npos) << lines[0];
    std::ifstream in(file, std::ios::binary);
    // The listing sees only names, so the bytes are compared as well: opening the script for
    // writing would empty it without changing any name.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), script);
    EXPECT_EQ(names(), before) << "nothing was made or removed";
  }
}

TEST(InputScriptTest, StepsOfAMatchApplyToThatSceneLoadOnly) {
  const InputScript s = InputScript::Parse(
      R"({"steps": [{"match": 1, "frame": 0, "down": false, "x": 10, "y": 20},
                    {"match": 1, "frame": 5, "down": true, "x": 30, "y": 40},
                    {"match": 3, "frame": 2, "down": true, "x": 50, "y": 60}]})",
      "run.json");
  // Frame 4 of match 1 still holds the step of frame 0, and frame 900 that of frame 5.
  EXPECT_FALSE(s.At(4, 1)->down);
  EXPECT_EQ(s.At(900, 1)->position, platform::Vec2(30, 40));
  // The last step of match 1 does not carry over: a match without steps gives null, and so does
  // match 3 before its own first step at frame 2.
  EXPECT_EQ(s.At(0, 2), nullptr) << "no step of match 2";
  EXPECT_EQ(s.At(1, 3), nullptr);
  EXPECT_EQ(s.At(2, 3)->position, platform::Vec2(50, 60));
  EXPECT_EQ(s.At(2, 4), nullptr);
}

TEST(InputScriptTest, AScriptWrittenAsTextReadsBackToTheSameSteps) {
  InputScript s;
  s.width = 540;
  s.height = 960;
  // Positions a mouse gives in a scaled window: no short decimal holds them.
  s.steps = {{0, false, {1.0f / 3.0f, 959.99994f}, 1}, {7, true, {123.456789f, 0.1f}, 1}, {0, true, {5e-8f, 3e6f}, 2}};
  const InputScript back = InputScript::Parse(s.ToText(), "text");
  EXPECT_EQ(back.width, 540);
  EXPECT_EQ(back.height, 960);
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(back.steps.size(), s.steps.size());
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    EXPECT_EQ(back.steps[i].match, s.steps[i].match);
    EXPECT_EQ(back.steps[i].frame, s.steps[i].frame);
    EXPECT_EQ(back.steps[i].down, s.steps[i].down);
    // Exact equality on purpose: a float survives the trip through text only if enough digits are
    // written, up to nine significant ones, so 1/3 cut to 0.333333 would fail.
    EXPECT_EQ(back.steps[i].position, s.steps[i].position) << i;
  }
}

}  // namespace
