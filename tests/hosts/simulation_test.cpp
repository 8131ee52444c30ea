// simulate as a level designer runs it: every level, the figures as a table or as JSON with the
// same numbers, the final floor as a picture, progress that suits a log, and the player's own
// data folder left alone.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/content.h"
#include "support/game_process.h"
#include "support/own_mount.h"
#include "support/short_content.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunGame;
using testing_support::ShortContent;
using testing_support::TempDir;

// A home of its own, so that a run that wrongly touched the player's data would show it.
struct PlayerHome {
  TempDir dir;
  std::vector<std::string> environment() const {
    return {"HOME=" + dir.str(), "XDG_DATA_HOME=" + (dir.path() / "data").string()};
  }
  bool untouched() const { return fs::is_empty(dir.path()); }
};

TEST(SimulationTest, EveryLevelGetsItsFiguresAndThePlayersDataIsLeftAlone) {
  PlayerHome home;
  // Every level of the game's content, in matches of 8 s.
  const ShortContent short8(8);
  const auto run = RunGame({"simulate", "--level", "all", "--matches", "1", "--jobs", "2", "--fps", "30", "--json",
                            "--content", short8.str()},
                           300, home.environment());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(home.untouched());
  const auto doc = nlohmann::json::parse(run.out);
  const auto content = scene::LoadContent(short8.str());
  ASSERT_EQ(doc["levels"].size(), content->levels.size());
  for (std::size_t i = 0; i < content->levels.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const auto& level = doc["levels"][i];
    EXPECT_EQ(level["level"], i + 1);
    EXPECT_EQ(level["matches"], 1);
    const int won = level["won"]["atTimeOut"].get<int>() + level["won"]["byKnockOut"].get<int>();
    const int lost = level["lost"]["atTimeOut"].get<int>() + level["lost"]["byKnockOut"].get<int>();
    EXPECT_EQ(won + lost + level["undecided"].get<int>(), 1);
    EXPECT_EQ(level["winRate"], 100.0 * won);
    // One spread per painter: the player, then each rival of the level by name.
    const game::Level& authored = content->levels[i];
    ASSERT_EQ(level["shares"].size(), authored.enemies.size() + 1);
    EXPECT_EQ(level["shares"][0]["name"], authored.playerName);
    for (std::size_t r = 0; r < authored.enemies.size(); ++r) EXPECT_EQ(level["shares"][r + 1]["name"], authored.names[r]);
    for (const auto& share : level["shares"]) {
      EXPECT_LE(share["min"], share["mean"]);
      EXPECT_LE(share["mean"], share["max"]);
    }
  }
  // Not a terminal: plain lines now and then, never a bar that redraws itself.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_NE(run.err.find("simulate: 12/12 matches"), std::string::npos) << run.err;
  EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 10) << run.err;
}

TEST(SimulationTest, TheTableAndTheJsonGiveTheSameNumbers) {
  PlayerHome home;
  const ShortContent short10(10);
  const std::vector<std::string> args{"simulate", "--level", "3", "--matches", "3", "--jobs", "2", "--seed", "5",
                                      "--fps", "30", "--content", short10.str()};
  const auto table = RunGame(args, 300, home.environment());
  std::vector<std::string> jsonArgs = args;
  jsonArgs.push_back("--json");
  const auto json = RunGame(jsonArgs, 300, home.environment());
  ASSERT_EQ(table.status, 0) << table.err;
  ASSERT_EQ(json.status, 0) << json.err;
  const auto level = nlohmann::json::parse(json.out)["levels"][0];
  // The level's row, read back as numbers.
  std::istringstream rows(table.out);
  std::string line;
  std::vector<double> row;
  while (std::getline(rows, line)) {
    std::istringstream cells(line);
    std::vector<double> numbers;
    for (double v; cells >> v;) numbers.push_back(v);
    if (numbers.size() == 13 && numbers[0] == 3 && cells.eof()) {
      row.assign(numbers.begin() + 1, numbers.end());
      break;
    }
  }
  ASSERT_EQ(row.size(), 12u) << table.out;
  const double fromJson[] = {level["winRate"], level["won"]["atTimeOut"], level["won"]["byKnockOut"],
                             level["lost"]["atTimeOut"], level["lost"]["byKnockOut"], level["undecided"],
                             level["playerShare"], level["bestRivalShare"], level["rivalsKnockedOut"],
                             level["playerKnockedOut"], level["withADive"], level["matchLength"]};
  for (std::size_t i = 0; i < row.size(); ++i) EXPECT_DOUBLE_EQ(row[i], fromJson[i]) << "column " << i;
  for (const auto& share : level["shares"]) {
    std::ostringstream spread;
    spread.setf(std::ios::fixed);
    spread.precision(1);
    spread << share["name"].get<std::string>() << " " << share["mean"].get<double>() << " +- "
           << share["sd"].get<double>();
    EXPECT_NE(table.out.find(spread.str()), std::string::npos) << spread.str() << "\n" << table.out;
  }
  EXPECT_TRUE(home.untouched());
}

TEST(SimulationTest, ThePictureIsTheFirstMatchsFinalFloor) {
  PlayerHome home;
  TempDir out;
  const std::string png = (out.path() / "floor.png").string();
  const auto run = RunGame({"simulate", "--level", "1", "--matches", "1", "--png", png}, 300,
                           home.environment());
  ASSERT_EQ(run.status, 0) << run.err;
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  const auto content = scene::LoadContent(BRUSHCLASH_CONTENT_DIR);
  EXPECT_EQ(width, content->arena.paintWidth);
  EXPECT_EQ(height, content->arena.paintHeight);
  const platform::Color32 paint = content->player.paintColor, floor = content->arena.floorColor;
  long painted = 0, clean = 0;
  for (long i = 0; i < static_cast<long>(width) * height; ++i) {
    const unsigned char* p = pixels + i * 4;
    painted += p[0] == paint.r && p[1] == paint.g && p[2] == paint.b;
    clean += p[0] == floor.r && p[1] == floor.g && p[2] == floor.b;
  }
  stbi_image_free(pixels);
  EXPECT_GT(painted, 1000) << "the player's paint is on it";
  EXPECT_GT(clean, 1000) << "and some clean floor";
  EXPECT_TRUE(home.untouched());
}

// The match folders left in a temporary folder.
std::vector<std::string> MatchFolders(const fs::path& tmp) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp))
    if (entry.path().filename().string().rfind("brushclash-sim-", 0) == 0) left.push_back(entry.path().filename());
  return left;
}

// A temporary folder too full for a single file changes no figure: each match is handed its
// level directly, and nothing is left behind.
TEST(SimulationTest, AFullTemporaryFolderChangesNoFigure) {
  PlayerHome home;
  const ShortContent short8(8);
  const std::vector<std::string> args{"simulate", "--level", "7", "--matches", "2", "--jobs", "2",
                                      "--fps", "30", "--json", "--content", short8.str()};
  TempDir roomy, full;
  testing_support::OwnMount mount;
  std::string why;
  if (!mount.Mount(full.path(), "size=64k", &why)) GTEST_SKIP() << why;
  mount.Fill();
  std::vector<std::string> environment = home.environment();
  environment.push_back("TMPDIR=" + roomy.str());
  const auto expected = RunGame(args, 300, environment);
  environment.back() = "TMPDIR=" + full.str();
  const auto run = RunGame(args, 300, environment);
  ASSERT_EQ(expected.status, 0) << expected.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected.out);
  const auto shares = nlohmann::json::parse(expected.out)["levels"][0]["shares"];
  EXPECT_EQ(shares[0]["name"], scene::LoadContent(short8.str())->levels[6].playerName) << "level 7 was played";
  EXPECT_EQ(MatchFolders(roomy.path()), std::vector<std::string>{});
  EXPECT_EQ(MatchFolders(full.path()), std::vector<std::string>{});
  EXPECT_TRUE(home.untouched());
}

// A run whose figures, picture or matches cannot be had stops at once: one clear line, exit
// status 1, and no match folder left in the temporary folder.
TEST(SimulationTest, ARunThatCannotSucceedStopsAtOnceWithOneLineAndCleansUp) {
  const ShortContent short8(8);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    testing_support::GameOutput output;
    const char* says;
    bool atOnce = true;  // found out before the run's end (a full output shows only when written)
    bool readOnlyTmp = false;
  };
  const Case cases[] = {
      {"a full standard output", {}, {"/dev/full", false}, "cannot be written to standard output", false},
      {"a closed standard output", {}, {"", true}, "standard output is closed"},
      {"a picture that cannot be written", {"--png", "/dev/full"}, {}, "--png /dev/full"},
      {"a picture into a read-only folder", {"--png", "/proc/floor.png"}, {}, "--png /proc/floor.png"},
      {"a read-only temporary folder", {}, {}, "cannot make a data folder", true, true},
  };
  for (const bool parallel : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (parallel ? ", four jobs" : ", one job"));
      PlayerHome home;
      TempDir tmp;
      testing_support::OwnMount mount;
      if (c.readOnlyTmp) {
        std::string why;
        if (!mount.Mount(tmp.path(), "size=64k", &why)) GTEST_SKIP() << why;
        ASSERT_TRUE(mount.MakeReadOnly());
      }
      std::vector<std::string> args{"simulate", "--level", "2", "--matches", "12", "--jobs", parallel ? "4" : "1",
                                    "--fps", "30", "--content", short8.str()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      std::vector<std::string> environment = home.environment();
      environment.push_back("TMPDIR=" + tmp.str());
      const auto run = RunGame(args, 300, environment, c.output);
      EXPECT_EQ(run.status, 1) << run.err;
      const auto lines = run.errLines();
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines.back().find(c.says), std::string::npos) << run.err;
      EXPECT_EQ(lines.back().rfind("brushclash: ", 0), 0u) << lines.back();
      // At once: the progress lines never reach the end of the run.
      if (c.atOnce) {
        EXPECT_EQ(run.err.find("12/12 matches"), std::string::npos) << run.err;
      }
      EXPECT_EQ(MatchFolders(tmp.path()), std::vector<std::string>{});
      EXPECT_TRUE(home.untouched());
    }
  }
}

// Ctrl-C or SIGTERM in the middle of a run ends every job, each removing its match's folder,
// and says so in one line with exit status 1.
TEST(SimulationTest, AnInterruptedRunCleansUpAfterItself) {
  const ShortContent short20(20);
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + ", jobs " + jobs);
      PlayerHome home;
      TempDir tmp;
      std::vector<std::string> environment = home.environment();
      environment.push_back("TMPDIR=" + tmp.str());
      testing_support::GameProcess game(
          {"simulate", "--level", "2", "--matches", "300", "--jobs", jobs, "--content", short20.str()}, 300,
          environment);
      // Stopped while its matches are being played.
      while (MatchFolders(tmp.path()).empty()) ::usleep(10000);
      game.Signal(signal);
      const auto run = game.Wait();
      EXPECT_EQ(run.status, 1) << run.err;
      const auto lines = run.errLines();
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines.back().find("interrupted"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(MatchFolders(tmp.path()), std::vector<std::string>{});
      EXPECT_TRUE(home.untouched());
    }
  }
}

}  // namespace
