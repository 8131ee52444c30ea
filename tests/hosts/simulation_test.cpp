// simulate as a level designer runs it: every level, the figures as a table or as JSON with the
// same numbers, the final floor as a picture, progress that suits a log, and the player's own
// data folder left alone.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "scene/content.h"
#include "support/game_process.h"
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

}  // namespace
