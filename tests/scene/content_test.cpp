// The content loader: the game's own content loads; broken content is refused with the file,
// the JSON path and the reason, before anything is built.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "hosts/headless/headless_host.h"
#include "scene/content.h"
#include "scene/content_error.h"
#include "screens/ui_manager.h"
#include "territory/paint_classifier.h"
#include "support/match_fixture.h"

namespace {

using nlohmann::json;
using testing_support::TempDir;

// Checks scene::LoadContent against the game's own content and against copies damaged in one
// chosen way, each written to its own temporary folder. A copy is made either by changing parsed
// JSON or, where a JSON value could not carry the damage, by replacing the file's raw text. Most
// tests walk a table of cases: build the folder, load it, record a failure if the load returns,
// and otherwise compare the ContentError's file, path and reason. The object that holds the folder
// has to stay in scope until the load is over. One test goes further and starts a headless host,
// to show that the refusal comes before the game's components run.
json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a load that follows straight away sees the whole text.
void WriteJson(const std::filesystem::path& p, const json& j) { std::ofstream(p) << j.dump(1); }

// A copy of the game's content with one edit applied to one of its files.
struct EditedContent {
  TempDir dir;
  // Both files are parsed and written out again, so the folder is always complete and differs in
  // meaning only by the edit. The edit runs for the name equal to `file`; a misspelt `file` would
  // match neither name and leave an unedited copy.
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
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(content->warnings.empty()) << content->warnings.front();
  json scene;
  std::ifstream(std::string(BRUSHCLASH_CONTENT_DIR) + "/scene.json") >> scene;
  // Both sides are floats made from the same number in the file, so exact equality is right here
  // and no tolerance is needed.
  EXPECT_EQ(content->match.levelTime, scene["match"]["levelTime"].get<float>());
}

TEST(ContentTest, BrokenContentIsRefusedNamingTheFileAndTheField) {
  struct Case {
    const char* file;
    std::function<void(json&)> edit;
    const char* path;
    const char* reason;  // a part of the reason
  };
  // Paths count from zero and name the element at fault. Of two equal values the later one is
  // blamed: copying names[0] over names[1] is reported at names[1]. A missing field has no element
  // of its own, so erasing playerName is reported at its parent, $.levels[0], and the field is
  // named in the reason.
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
    // A fresh copy for each case keeps the edits from piling up; otherwise an earlier case's
    // damage could be refused first and hide the one under test.
    EditedContent content(c.file, c.edit);
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << c.path << " was accepted";
    } catch (const scene::ContentError& e) {
      EXPECT_EQ(e.file(), content.dir.str() + "/" + c.file) << c.path;
      EXPECT_EQ(e.path(), c.path);
      // Only a fragment of the reason is matched, so the rest of the wording can change without
      // touching the table, while a refusal for a different cause still fails.
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ContentTest, OddButPlayableLevelsLoadWithAWarning) {
  EditedContent content("levels.json", [](json& j) {
    // After the edit the level has eight rivals, eight colours of each kind and nine names. That
    // gives one warning for the rival beyond the first 7 and one for the ninth name, in that
    // order. The index 11 relies on the content holding at least twelve levels.
    json& level = j["levels"][11];  // seven rivals: add an eighth, and a spare name
    level["enemies"].push_back("scout_s");
    level["names"].push_back("Coal");
    level["names"].push_back("Spare");
    level["enemyColors"].push_back({20, 20, 20, 255});
    level["enemyMapColors"].push_back({20, 20, 20, 255});
  });
  auto loaded = scene::LoadContent(content.dir.str());
  EXPECT_EQ(loaded->levels[11].enemies.size(), 8u);
  // This one must stop the test, because the next two lines index the list.
  ASSERT_EQ(loaded->warnings.size(), 2u);
  EXPECT_NE(loaded->warnings[0].find("first 7"), std::string::npos);
  EXPECT_NE(loaded->warnings[1].find("never used"), std::string::npos);
}

TEST(ContentTest, AMissingOrMalformedFileIsRefused) {
  TempDir empty;
  EXPECT_THROW(scene::LoadContent(empty.str()), scene::ContentError);
  // The empty edit gives a sound copy of both files; levels.json is then overwritten with an array
  // that is never closed, so the syntax error is the only fault.
  EditedContent content("scene.json", [](json&) {});
  std::ofstream(content.dir.path() / "levels.json") << "{\"levels\": [";
  try {
    scene::LoadContent(content.dir.str());
    ADD_FAILURE() << "malformed JSON was accepted";
  } catch (const scene::ContentError& e) {
    EXPECT_NE(e.reason().find("not valid JSON"), std::string::npos);
  }
}

// Content inside every single range can still ask for more than the game can build: a grid,
// a floor of paint, bodies and agents beyond what a match holds.
TEST(ContentTest, ContentBeyondWhatTheGameCanBuildIsRefused) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(json&)> edit;
    const char* path;
    const char* reason;
  };
  auto manyObstacles = [](json& j) {
    json& list = j["arena"]["obstacles"];
    // A copy, not a reference: push_back may move the array's storage, and a reference into it
    // would then dangle.
    const json first = list[0];
    for (int i = 0; i < 300; ++i) list.push_back(first);
  };
  auto manyRivals = [](json& j) {
    json& level = j["levels"][0];
    level["enemies"] = json::array();
    level["names"] = json::array();
    level["enemyColors"] = json::array();
    level["enemyMapColors"] = json::array();
    // All four lists grow together and each name is unique, so the number of rivals is the only
    // thing to refuse. The red value is (i % 7) * 30: 0, 30 and so on up to 180 for the first
    // seven, then 0 again at i = 7.
    for (int i = 0; i < 300; ++i) {
      level["enemies"].push_back("scout_n");
      level["names"].push_back("R" + std::to_string(i));
      // Distinct map colours among the first seven, which the floor tells apart.
      level["enemyColors"].push_back({i % 7 * 30, 0, 10, 255});
      level["enemyMapColors"].push_back({i % 7 * 30, 0, 10, 255});
    }
  };
  const Case cases[] = {
      {"a big floor in fine navigation cells", "scene.json",
       [](json& j) {
         // 500 / 0.02 is 25,000 cells along each side, or 625 million over the floor.
         j["arena"]["floor"]["size"] = {500, 500};
         j["arena"]["navigation"]["cellSize"] = 0.02;
       },
       "$.arena.navigation.cellSize", "the most is"},
      {"fine cells on the game's own floor", "scene.json", [](json& j) { j["arena"]["navigation"]["cellSize"] = 0.02; },
       "$.arena.navigation.cellSize", "cells over the floor"},
      {"300 obstacles", "scene.json", manyObstacles, "$.arena.obstacles", "the most is 256"},
      {"an obstacle of 1e30 units", "scene.json", [](json& j) { j["arena"]["obstacles"][0]["size"][0] = 1e30; },
       "$.arena.obstacles[0].size", "at most 500 units"},
      {"an obstacle past the int range", "scene.json",
       [](json& j) { j["arena"]["obstacles"][0]["size"][1] = 2147483648.0; }, "$.arena.obstacles[0].size",
       "at most 500 units"},
      {"100 drums", "scene.json",
       [](json& j) {
         json& list = j["arena"]["bumpers"];
         const json first = list[0];
         for (int i = 0; i < 100; ++i) list.push_back(first);
       },
       "$.arena.bumpers", "the most is 64"},
      {"a floor of 4096 x 4096 texels", "scene.json",
       [](json& j) {
         // 4096 * 4096 is 16,777,216 texels, four times the 4,194,304 allowed. The limit is on the
         // product, and the refusal is reported at paintHeight.
         j["arena"]["floor"]["paintWidth"] = 4096;
         j["arena"]["floor"]["paintHeight"] = 4096;
       },
       "$.arena.floor.paintHeight", "at most 4194304"},
      {"a reference screen of 1e30 pixels", "scene.json", [](json& j) { j["ui"]["screen"] = {1e30, 1920}; },
       "$.ui.screen", "at most 100000"},
      {"300 rivals in a level", "levels.json", manyRivals, "$.levels[0].enemies", "the most a level can hold is 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditedContent content(c.file, c.edit);
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << "accepted";
    } catch (const scene::ContentError& e) {
      EXPECT_EQ(e.file(), content.dir.str() + "/" + c.file);
      EXPECT_EQ(e.path(), c.path) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ContentTest, AFloorTheRivalsCannotWalkIsRefusedBeforeAnyComponentRuns) {
  // Drums wider than the floor's cells leave nothing after the agents' margin is taken.
  EditedContent content("scene.json", [](json& j) {
    // A margin of 3 from each of two opposite edges takes 6 units from a floor 5 units wide, so no
    // walkable cell can remain.
    j["arena"]["floor"]["size"] = {5, 5};
    j["arena"]["navigation"]["agentRadius"] = 3.0;
    // The obstacles, bumpers, player and rivals all move to the origin, so that none is left
    // standing off the shrunken floor and the refusal is about navigation.
    for (json& o : j["arena"]["obstacles"]) o["position"] = {0, 0};
    for (json& b : j["arena"]["bumpers"]) b["position"] = {0, 0};
    j["player"]["spawn"] = {0, 0, 0};
    for (auto& [id, rival] : j["rivals"].items()) rival["position"] = {0, 0, 0};
  });
  TempDir data;
  hosts::HeadlessOptions o = testing_support::MatchOptions(data);
  o.contentDir = content.dir.str();
  hosts::HeadlessHost host(o);
  try {
    host.Start();
    ADD_FAILURE() << "the scene was built without a navigation mesh";
  } catch (const scene::ContentError& e) {
    EXPECT_EQ(e.file(), content.dir.str() + "/scene.json");
    EXPECT_EQ(e.path(), "$.arena.navigation");
    EXPECT_NE(e.reason().find("navigation mesh"), std::string::npos) << e.what();
  }
  // The host is still in scope here, so the null pointer cannot be the result of its teardown.
  EXPECT_EQ(game::GameManager::Instance, nullptr) << "a component ran";
}

TEST(ContentTest, AValueOnABoundIsInsideIt) {
  // 0.05, 0.01 and 0.1 have no exact binary form, and the nearest float and the nearest double
  // differ: as a float, 0.01 is about 0.0099999998. A range check that mixes the two types can put
  // a value that equals the bound outside it.
  const std::function<void(json&)> edits[] = {
      [](json& j) { j["player"]["paintRadius"] = 0.05; },
      [](json& j) { j["player"]["body"]["radius"] = 0.05; },
      [](json& j) { j["rivalKinds"]["scout"]["paintRadius"] = 0.05; },
      [](json& j) { j["arena"]["splashLife"] = 0.01; },
      [](json& j) { j["arena"]["camera"]["aspect"] = 0.1; },
  };
  for (const auto& edit : edits) {
    EditedContent content("scene.json", edit);
    EXPECT_NO_THROW(scene::LoadContent(content.dir.str()));
  }
}

// Writes `text` as one content file beside the game's other one.
struct RawContent {
  TempDir dir;
  RawContent(const std::string& file, const std::string& text) {
    for (const char* name : {"levels.json", "scene.json"})
      std::filesystem::copy_file(std::filesystem::path(BRUSHCLASH_CONTENT_DIR) / name, dir.path() / name);
    // copy_file carries the source's permissions over, so a copy of a read-only file could not be
    // opened for writing. Removing it first lets the stream create a new file.
    std::filesystem::remove(dir.path() / file);
    std::ofstream(dir.path() / file) << text;
  }
};

// Stream buffer iterators keep every space and line break, which the exact text searches depend
// on. A file that cannot be opened gives an empty string.
std::string ContentText(const char* file) {
  std::ifstream in(std::filesystem::path(BRUSHCLASH_CONTENT_DIR) / file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ContentTest, NumbersTheGameCannotHoldAreRefusedNamingTheField) {
  struct Case {
    const char* file;
    const char* from;  // a piece of the file's text
    const char* to;    // what it becomes
    const char* path;
    const char* reason;
  };
  // 1e400 and 1e999 are beyond a double, so they can only be given as text. 1e39 fits a double but
  // not a float, whose largest value is about 3.4e38. 18446744073709551615 is 2^64 - 1, the
  // largest unsigned 64-bit number.
  const Case cases[] = {
      {"scene.json", "\"levelTime\": 45", "\"levelTime\": 1e400", "$.match.levelTime", "1e400 is out of range"},
      {"scene.json", "\"levelTime\": 45", "\"levelTime\": -1e400", "$.match.levelTime", "out of range"},
      {"levels.json", "\"peaceTime\"", "\"big\": [1, 2, 1e999], \"peaceTime\"", "$.levels[", "out of range"},
      {"scene.json", "\"levelTime\": 45", "\"levelTime\": 1e39", "$.match.levelTime", "out of range"},
      {"scene.json", "\"paintWidth\": 1024", "\"paintWidth\": 18446744073709551615",
       "$.arena.floor.paintWidth", "out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = ContentText(c.file);
    const auto at = text.find(c.from);
    // The search depends on the file's exact spacing and values. If those change, the test stops
    // here, since replace() throws when given npos. Only the first match is replaced.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    RawContent content(c.file, text);
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << "accepted";
    } catch (const scene::ContentError& e) {
      EXPECT_EQ(e.file(), content.dir.str() + "/" + c.file);
      // rfind with position 0 can match only at the start, so this is a prefix test. The
      // "$.levels[" case needs it, as it does not say which level holds the first "peaceTime".
      EXPECT_EQ(e.path().rfind(c.path, 0), 0u) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ContentTest, OnlyRegularFilesOfASaneSizeAreRead) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;  // makes levels.json
    const char* reason;
  };
  // Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so a loader
  // that read before looking at the file's type would hang here. The last case is 2,097,152 spaces
  // before the braces; JSON ignores such spaces, so size is what must be refused.
  const Case cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "is a directory"},
      {"a pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "is a pipe"},
      {"an endless device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "is a device"},
      {"a file of 2 MB", [](const std::filesystem::path& p) { std::ofstream(p) << std::string(2 << 20, ' ') << "{}"; },
       "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawContent content("levels.json", "");
    const auto file = content.dir.path() / "levels.json";
    // The placeholder has to go first: a folder, pipe or link cannot be created under a name
    // already in use.
    std::filesystem::remove(file);
    c.make(file);
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << "accepted";
    } catch (const scene::ContentError& e) {
      EXPECT_EQ(e.file(), file.string());
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ContentTest, AHugeValueIsQuotedShortInTheMessage) {
  const std::string huge(1 << 19, 'x');
  // The huge text is 524,288 characters. The edits put it where a message is likely to quote it:
  // an unknown template, a name shared by two rivals, and a rival named like the player.
  const std::function<void(json&)> edits[] = {
      [&](json& j) { j["levels"][0]["enemies"][0] = huge; },
      [&](json& j) { j["levels"][0]["names"][0] = huge; j["levels"][0]["names"][1] = huge; },
      [&](json& j) { j["levels"][0]["names"][0] = huge; j["levels"][0]["playerName"] = huge; },
  };
  for (const auto& edit : edits) {
    EditedContent content("levels.json", edit);
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << "accepted";
    } catch (const scene::ContentError& e) {
      EXPECT_LT(std::string(e.what()).size(), 300u) << e.path();
    }
  }
  // A huge key in a path too, and keys that would break the line or move the terminal's cursor.
  for (const std::string& key : {huge, std::string("two\nlines"), std::string("\x1b[2Jcleared")}) {
    // The doubled braces make an object with the single field "kind". dump() writes control
    // characters as JSON escapes, so the key comes back unchanged when the file is parsed.
    EditedContent content("scene.json", [&](json& j) { j["rivals"][key] = {{"kind", "ghost"}}; });
    try {
      scene::LoadContent(content.dir.str());
      ADD_FAILURE() << "accepted";
    } catch (const scene::ContentError& e) {
      const std::string line = e.what();
      EXPECT_LT(line.size(), 300u);
      // Neither a raw line break nor a raw escape byte may reach the message, which has to stay
      // one printable line.
      EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
      EXPECT_NE(e.reason().find("no entry of rivalKinds"), std::string::npos) << e.reason();
    }
  }
}

}  // namespace
