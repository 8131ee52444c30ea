// The game's program as a player runs it: what it says and how it ends when the disk is full,
// the data folder read-only, or a file or an argument is not what it should be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/game_process.h"
#include "support/own_mount.h"
#include "support/short_content.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameRun;
using testing_support::OwnMount;
using testing_support::RunGame;
using testing_support::TempDir;

// Counts the places where `part` begins in `text`. The search resumes one character after each
// hit, so overlapping hits count too: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Reads the whole trace and parses only its final line, where the run's summary is expected. A
// newline at the end of the file adds no empty line. A missing or empty file gives a null value,
// and a last line that is not JSON throws.
nlohmann::json LastLine(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
}

// A data folder that cannot take a save: a full disk or a read-only one, holding the level
// the player reached before.
struct Unwritable {
  const char* what;
  // Also decides whether the analytics warning is checked, which is done for the full disk alone.
  bool full;  // else read-only
};

// Plays both runs on both kinds of disk, four games in all. Each must exit with 0 and warn exactly
// once that progress cannot be saved, while the trace's summary shows which levels were really
// played.
TEST(GameProgramTest, APlayThatCannotBeSavedGoesOnAndSaysSoOnce) {
  struct Run {
    const char* what;
    std::vector<std::string> args;
    bool wins;  // the first match is won and Next is pressed
  };
  // Seed 1 wins the first level's match of 10 s with the autopilot; the second match then
  // plays level 2.
  const testing_support::ShortContent short10(10);
  const Run runs[] = {
      {"--level before play", {"--level", "3", "--autopilot", "--max-seconds", "3"}, false},
      {"Next after a win",
       {"--autopilot", "--seed", "1", "--matches", "2", "--max-seconds", "15", "--content", short10.str()},
       true},
  };
  // Pairs with every entry of `runs`; the trace message names both, so a failure tells which
  // combination broke.
  const Unwritable disks[] = {{"a full disk", true}, {"a read-only data folder", false}};
  for (const Unwritable& disk : disks) {
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(disk.what) + ", " + run.what);
      TempDir root;
      const fs::path data = root.path() / "data";
      fs::create_directories(data);
      // Declared after `root`, so it is destroyed first, before the temporary folder that holds
      // its mount point.
      OwnMount mount;
      std::string why;
      // Skipping returns from the whole test, so the combinations still to come are not tried
      // either.
      if (!mount.Mount(data, "size=16k", &why)) GTEST_SKIP() << why;
      // Written while the mount still takes writes. The temporary stream closes at the end of this
      // statement, so the level is on the disk before it is filled or made read-only.
      std::ofstream(data / "settings.json") << R"({"level": 1})";
      if (disk.full) mount.Fill();
      if (!disk.full) {
        ASSERT_TRUE(mount.MakeReadOnly());
      }

      // Kept beside the data folder, outside the mount, so the summary can still be written when
      // the data folder takes nothing.
      const fs::path trace = root.path() / "trace.jsonl";
      std::vector<std::string> args{"--headless", "--data-dir", data.string(), "--trace", trace.string()};
      args.insert(args.end(), run.args.begin(), run.args.end());
      const GameRun game = RunGame(args);
      EXPECT_EQ(game.status, 0) << game.err;
      EXPECT_EQ(Count(game.err, "progress cannot be saved"), 1) << game.err;
      const nlohmann::json summary = LastLine(trace);
      ASSERT_EQ(summary["event"], "summary") << game.err;
      if (run.wins) {
        ASSERT_EQ(summary["matches"][0]["result"], "win");
        // The saved level is still 1 because the disk refused the new one, so a second match on
        // level 2 proves that the run carries the progress itself.
        EXPECT_EQ(summary["matches"][1]["level"], 2) << "the level won is held for the run";
      } else {
        EXPECT_EQ(summary["matches"][0]["level"], 3);
      }
      if (disk.full) {
        EXPECT_EQ(Count(game.err, "analytics: cannot write"), 1) << game.err;
      }
    }
  }
}

// What a run refuses before it plays: one line on stderr naming the file and what is wrong,
// and exit status 2.
TEST(GameProgramTest, ABadFileOrArgumentIsOneClearLineAndExitTwo) {
  TempDir root;
  const fs::path content = root.path() / "content";
  fs::create_directories(content);
  for (const char* name : {"levels.json", "scene.json"})
    fs::copy_file(fs::path(BRUSHCLASH_CONTENT_DIR) / name, content / name);
  int folders = 0;
  // Builds a new numbered content folder with good copies of both files, then swaps `name` for
  // whatever `make` creates. The good copy is removed first because mkfifo fails on a path that
  // exists. One bad file per folder keeps each refusal tied to a single cause.
  auto contentWith = [&](const std::string& name, const std::function<void(const fs::path&)>& make) {
    const fs::path dir = root.path() / ("content-" + std::to_string(++folders));
    fs::create_directories(dir);
    for (const char* file : {"levels.json", "scene.json"})
      if (!fs::exists(dir / file)) fs::copy_file(content / file, dir / file);
    fs::remove_all(dir / name);
    make(dir / name);
    return dir.string();
  };
  // The text is captured by value because the returned function is called after the parameter is
  // gone.
  auto withText = [](const std::string& text) {
    return [text](const fs::path& p) { std::ofstream(p) << text; };
  };
  std::ifstream sceneIn(content / "scene.json");
  std::string scene((std::istreambuf_iterator<char>(sceneIn)), std::istreambuf_iterator<char>());
  // The 15 characters replaced are exactly `"levelTime": 45`. 1e400 is well-formed JSON but too
  // large even for a double. If the scene's text changes so that the search fails, replace()
  // throws.
  scene.replace(scene.find("\"levelTime\": 45"), 15, "\"levelTime\": 1e400");
  std::ifstream levelsIn(content / "levels.json");
  std::string levels((std::istreambuf_iterator<char>(levelsIn)), std::istreambuf_iterator<char>());
  const std::string enemies = "\"enemies\": [";
  // Puts a string of 300000 characters in front of the first enemies list, which makes it
  // `enemies[0]` in the expected message. The comma after it needs the list to hold at least one
  // entry already.
  levels.replace(levels.find(enemies), enemies.size(), enemies + "\"" + std::string(300000, 'q') + "\", ");
  const fs::path pipe = root.path() / "pipe.json";
  // An ordinary open of a pipe for reading waits for a writer, and none ever comes here, so a game
  // that simply opened it would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string data = (root.path() / "data").string();
  const std::string levelsFolder = contentWith("levels.json", [](const fs::path& p) { fs::create_directory(p); });
  const std::string sceneOverflow = contentWith("scene.json", withText(scene));
  const std::string levelsHuge = contentWith("levels.json", withText(levels));
  const std::string scenePipe =
      contentWith("scene.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); });

  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Each part is looked for on its own, so their order in the message does not matter.
    std::vector<std::string> says;  // parts of the one line
  };
  const Case cases[] = {
      {"a folder as a content file", {"--headless", "--content", levelsFolder, "--data-dir", data},
       {"levels.json", "is a directory"}},
      {"a pipe as a content file", {"--headless", "--content", scenePipe, "--data-dir", data},
       {"scene.json", "is a pipe"}},
      {"a number past the float range", {"--headless", "--content", sceneOverflow, "--data-dir", data},
       {"scene.json", "$.match.levelTime", "1e400"}},
      {"a huge value", {"--headless", "--content", levelsHuge, "--data-dir", data},
       {"levels.json", "$.levels[0].enemies[0]", "characters"}},
      {"a folder as the input script", {"--headless", "--input", root.path().string(), "--data-dir", data},
       {root.path().string(), "is a directory"}},
      {"a pipe as the input script", {"--headless", "--input", pipe.string(), "--data-dir", data},
       {"pipe.json", "is a pipe"}},
      {"an endless device as the input script", {"--headless", "--input", "/dev/zero", "--data-dir", data},
       {"/dev/zero", "is a device"}},
      {"an empty data folder name", {"--headless", "--data-dir", ""}, {"--data-dir", "empty"}},
      {"hexadecimal seconds", {"--headless", "--max-seconds", "0x10"}, {"--max-seconds", "0x10"}},
      {"a screenshot into a missing folder", {"--screenshot", (root.path() / "no" / "shot.png").string()},
       {"--screenshot", "does not exist"}},
      {"a trace into a missing folder", {"--headless", "--trace", (root.path() / "no" / "t.jsonl").string()},
       {"--trace", "does not exist"}},
      {"a recording into a missing folder", {"--headless", "--record", (root.path() / "no" / "r.json").string()},
       {"--record", "does not exist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GameRun game = RunGame(c.args, 20);
    EXPECT_EQ(game.status, 2) << game.err;
    const auto lines = game.errLines();
    // Must stop the test on failure, since the checks below read `lines[0]`.
    ASSERT_EQ(lines.size(), 1u) << game.err.substr(0, 2000);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(lines[0].rfind("brushclash: ", 0), 0u) << lines[0];
    // Also keeps the 300000-character value from being quoted whole in its own error message.
    EXPECT_LT(lines[0].size(), 400u) << lines[0].substr(0, 400);
    for (const std::string& part : c.says) EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
  }
}

}  // namespace
