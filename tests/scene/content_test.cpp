// The content loader: the game's own content loads; broken content is refused with the file,
// the JSON path and the reason, before anything is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "scene/content.h"
#include "scene/content_error.h"
#include "screens/ui_manager.h"
#include "territory/paint_classifier.h"
#include "support/match_fixture.h"

namespace {

using nlohmann::json;
using testing_support::TempDir;

json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

void WriteJson(const std::filesystem::path& p, const json& j) { std::ofstream(p) << j.dump(1); }

// A copy of the game's content with one edit applied to one of its files.
struct EditedContent {
  TempDir dir;
  EditedContent(const std::string& file, const std::function<void(json&)>& edit) {
    for (const char* name : {"levels.json", "scene.json"}) {
      json j = ReadJson(std::filesystem::path(BRUSHCLASH_CONTENT_DIR) / name);
      if (file == name) edit(j);
      WriteJson(dir.path() / name, j);
    }
  }
};

TEST(ContentTest, TheGamesOwnContentLoadsWithoutWarnings) {
  auto content = scene::LoadContent(BRUSHCLASH_CONTENT_DIR);
  EXPECT_GE(content->levels.size(), 12u);
  for (const game::Level& level : content->levels) {
    EXPECT_GE(level.enemies.size(), game::UIManager::kRivalBars);
    EXPECT_LE(level.enemies.size(), game::kCountedRivalPositions);
  }
  EXPECT_TRUE(content->warnings.empty()) << content->warnings.front();
  json scene;
  std::ifstream(std::string(BRUSHCLASH_CONTENT_DIR) + "/scene.json") >> scene;
  EXPECT_EQ(content->match.levelTime, scene["match"]["levelTime"].get<float>());
}

TEST(ContentTest, BrokenContentIsRefusedNamingTheFileAndTheField) {
  struct Case {
    const char* file;
    std::function<void(json&)> edit;
    const char* path;
    const char* reason;  // a part of the reason
  };
  const Case cases[] = {
      {"levels.json", [](json& j) { j["levels"][3]["names"] = {"A", "B"}; }, "$.levels[3].names",
       "fewer than the"},
      {"levels.json", [](json& j) { j["levels"][0]["enemies"] = {"scout_n", "scout_e"}; },
       "$.levels[0].enemies", "at least 3"},
      {"levels.json", [](json& j) { j["levels"][1]["names"][2] = "You"; }, "$.levels[1].names[2]",
       "named like the player"},
      {"levels.json", [](json& j) { j["levels"][1]["names"][1] = j["levels"][1]["names"][0]; },
       "$.levels[1].names[1]", "two rivals"},
      {"levels.json", [](json& j) { j["levels"][2]["enemyMapColors"][1] = j["levels"][2]["enemyMapColors"][0]; },
       "$.levels[2].enemyMapColors[1]", "same red and blue"},
      {"levels.json", [](json& j) { j["levels"][0]["enemies"][0] = "dragon"; }, "$.levels[0].enemies[0]",
       "no rival template"},
      {"levels.json", [](json& j) { j["levels"][0]["mainColor"] = {1, 2, 3}; }, "$.levels[0].mainColor",
       "[r, g, b, a]"},
      {"levels.json", [](json& j) { j["levels"][0]["mainColor"][0] = 300; }, "$.levels[0].mainColor[0]",
       "out of range"},
      {"levels.json", [](json& j) { j["levels"][0].erase("playerName"); }, "$.levels[0]",
       "missing field 'playerName'"},
      {"levels.json", [](json& j) { j["levels"][0]["playerfrontColor"] = {0, 0, 0, 255}; },
       "$.levels[0].playerfrontColor", "never dive"},
      {"levels.json", [](json& j) { j["levels"] = json::array(); }, "$.levels", "holds no level"},
      {"levels.json", [](json& j) { j["levels"][4]["peaceTime"] = -1; }, "$.levels[4].peaceTime",
       "out of range"},
      {"scene.json", [](json& j) { j["match"]["attackTime"] = "long"; }, "$.match.attackTime",
       "expected a number"},
      {"scene.json", [](json& j) { j["arena"]["floor"]["paintWidth"] = 0; }, "$.arena.floor.paintWidth",
       "out of range"},
      {"scene.json", [](json& j) { j["rivalKinds"]["scout"]["sightRange"] = -1; },
       "$.rivalKinds.scout.sightRange", "out of range"},
      {"scene.json", [](json& j) { j["rivals"]["scout_n"]["kind"] = "ghost"; }, "$.rivals.scout_n.kind",
       "no entry of rivalKinds"},
      {"scene.json", [](json& j) { j["player"]["colorReaderOffset"] = {0, 0, 0.2}; },
       "$.player.colorReaderOffset", "ahead of the front paint"},
      {"scene.json", [](json& j) { j["rival"]["whatIsPlayer"] = {40}; }, "$.rival.whatIsPlayer[0]",
       "out of range"},
  };
  for (const Case& c : cases) {
    EditedContent content(c.file, c.edit);
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << c.path << " was accepted";
    } catch (const scene::ContentError& e) {
      EXPECT_EQ(e.file(), content.dir.str() + "/" + c.file) << c.path;
      EXPECT_EQ(e.path(), c.path);
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ContentTest, OddButPlayableLevelsLoadWithAWarning) {
  EditedContent content("levels.json", [](json& j) {
    json& level = j["levels"][11];  // seven rivals: add an eighth, and a spare name
    level["enemies"].push_back("scout_s");
    level["names"].push_back("Coal");
    level["names"].push_back("Spare");
    level["enemyColors"].push_back({20, 20, 20, 255});
    level["enemyMapColors"].push_back({20, 20, 20, 255});
  });
  auto loaded = scene::LoadContent(content.dir.str());
  EXPECT_EQ(loaded->levels[11].enemies.size(), 8u);
  ASSERT_EQ(loaded->warnings.size(), 2u);
  EXPECT_NE(loaded->warnings[0].find("first 7"), std::string::npos);
  EXPECT_NE(loaded->warnings[1].find("never used"), std::string::npos);
}

TEST(ContentTest, AMissingOrMalformedFileIsRefused) {
  TempDir empty;
  EXPECT_THROW(scene::LoadContent(empty.str()), scene::ContentError);
  EditedContent content("scene.json", [](json&) {});
  std::ofstream(content.dir.path() / "levels.json") << "{\"levels\": [";
  try {
    scene::LoadContent(content.dir.str());
    ADD_FAILURE() << "malformed JSON was accepted";
  } catch (const scene::ContentError& e) {
    EXPECT_NE(e.reason().find("not valid JSON"), std::string::npos);
  }
}

}  // namespace
