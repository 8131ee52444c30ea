// The player's choices of how the game is drawn, kept in settings.json beside the level: read
// back by the next run, a bad or missing one read as its default without losing the rest, and
// kept by a headless run that only plays.
#include "hosts/player_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/golden_matches.h"
#include "support/match_fixture.h"
#include "support/temp_dir.h"

namespace {

using hosts::PlayerSettings;
using presentation::Appearance;
using presentation::ColorMode;
using presentation::TextSize;
using testing_support::TempDir;

// Every test opens the settings through here, so all of them use the ranges and choices
// PlayerSettings defines. Each call builds a new object over the directory, which is how a test
// stands in for the next run of the game.
platform::Settings Open(const TempDir& dir) {
  return platform::Settings(dir.path(), PlayerSettings::Ranges(), "settings.json", PlayerSettings::Choices());
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the text is on the disk before a later Open reads it.
void Write(const TempDir& dir, const std::string& text) {
  std::ofstream(dir.path() / "settings.json", std::ios::trunc) << text;
}

// The raw text, for checks on what was stored rather than how it is read back. A file that can't
// be opened gives an empty string.
std::string Read(const TempDir& dir) {
  std::ifstream in(dir.path() / "settings.json");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlayerSettings, EachStoredChoiceReadsAsItsValueAndABadOrMissingOneAsItsDefault) {
  struct Case {
    const char* file;
    // What reducedMotion falls back to when the file has none or a bad one.
    bool systemReducesMotion;
    Appearance expected;
    bool damaged;  // the file is kept aside with a warning
  };
  // Choices are matched by exact word and type: "Distinct" and a JSON true both count as damage.
  // That true, with the system reducing motion, still reads as reduced through the fallback, while
  // "yes" without it reads as not reduced.
  const Case cases[] = {
      {R"({"level": 3})", false, {}, false},
      {R"({"level": 3})", true, {ColorMode::Default, true, TextSize::Normal}, false},
      {R"({"level": 3, "colorMode": "distinct", "reducedMotion": "on", "textSize": "large"})", false,
       {ColorMode::Distinct, true, TextSize::Large}, false},
      // A choice of the player's holds over the system's.
      {R"({"level": 3, "reducedMotion": "off"})", true, {}, false},
      {R"({"level": 3, "colorMode": "Distinct"})", false, {}, true},
      {R"({"level": 3, "colorMode": 1, "textSize": "large"})", false, {ColorMode::Default, false, TextSize::Large}, true},
      {R"({"level": 3, "reducedMotion": true})", true, {ColorMode::Default, true, TextSize::Normal}, true},
      {R"({"level": 3, "reducedMotion": "yes", "colorMode": "distinct"})", false, {ColorMode::Distinct, false, TextSize::Normal}, true},
      {R"({"level": 3, "textSize": "huge"})", false, {}, true},
      {R"({"level": 3, "textSize": null})", false, {}, true},
      {R"({"level": 3, "textSize": ["large"]})", false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.systemReducesMotion ? " (the system reduces motion)" : ""));
    TempDir dir;
    Write(dir, c.file);
    const platform::Settings settings = Open(dir);
    const Appearance a = PlayerSettings::Read(settings, c.systemReducesMotion);
    EXPECT_EQ(a.colors, c.expected.colors);
    EXPECT_EQ(a.reducedMotion, c.expected.reducedMotion);
    EXPECT_EQ(a.textSize, c.expected.textSize);
    // The fallback 1 differs from the stored 3, so a lost level can't pass unseen.
    EXPECT_EQ(settings.GetInt("level", 1), 3) << "nothing else is lost";
    EXPECT_EQ(settings.Warning().empty(), !c.damaged) << settings.Warning();
  }
}

TEST(PlayerSettings, AChoiceIsKeptForTheNextRunAndAMotionNeverChosenKeepsFollowingTheSystem) {
  TempDir dir;
  {
    platform::Settings settings = Open(dir);
    ASSERT_TRUE(settings.SetInt("level", 5));
    // The system asks for less motion here, so before and chosen both hold true for it. Store is
    // given both and writes just the differences, the colours and the text size. A stored motion
    // would outlast the system's wish and fail the next run's check.
    const Appearance before = PlayerSettings::Read(settings, true);
    Appearance chosen = before;
    chosen.colors = ColorMode::Distinct;
    chosen.textSize = TextSize::Large;
    ASSERT_TRUE(PlayerSettings::Store(settings, before, chosen));
  }
  EXPECT_EQ(Read(dir).find("reducedMotion"), std::string::npos) << "only what changed is stored: " << Read(dir);
  {
    platform::Settings settings = Open(dir);
    EXPECT_EQ(settings.Warning(), "");
    EXPECT_EQ(settings.GetInt("level", 1), 5);
    const Appearance now = PlayerSettings::Read(settings, false);
    EXPECT_EQ(now.colors, ColorMode::Distinct);
    EXPECT_EQ(now.textSize, TextSize::Large);
    EXPECT_FALSE(now.reducedMotion) << "the system no longer asks";
    Appearance chosen = now;
    chosen.reducedMotion = true;
    // Now the motion itself differs, false to true, so it is written and no longer follows the
    // system.
    ASSERT_TRUE(PlayerSettings::Store(settings, now, chosen));
  }
  EXPECT_TRUE(PlayerSettings::Read(Open(dir), false).reducedMotion) << "chosen, it holds whatever the system says";
}

TEST(PlayerSettings, AHeadlessRunThatRaisesTheLevelKeepsThePlayersChoices) {
  TempDir data;
  std::ostringstream trace;
  hosts::HeadlessOptions o = testing_support::AutopilotMatchOptions(data, 1, 1, &trace);
  Write(data, R"({"level": 1, "colorMode": "distinct", "textSize": "large", "reducedMotion": "on"})");
  // The first match's win raises the level as the second starts.
  o.matches = 2;
  o.then = hosts::Then::Next;
  hosts::HeadlessHost host(o);
  EXPECT_EQ(host.Run(), 0);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(host.warnings().empty()) << host.warnings().front();
  const platform::Settings after = Open(data);
  EXPECT_EQ(after.Warning(), "");
  ASSERT_EQ(after.GetInt("level", 1), 2) << "the bot wins the first level, and the level is saved";
  // With false for the system, a reduced motion can come only from the stored "on".
  const Appearance a = PlayerSettings::Read(after, false);
  EXPECT_EQ(a.colors, ColorMode::Distinct);
  EXPECT_EQ(a.textSize, TextSize::Large);
  EXPECT_TRUE(a.reducedMotion);
}

}  // namespace
