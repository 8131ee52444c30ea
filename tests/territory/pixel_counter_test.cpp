// Measuring the floor: when the counter reads it, how pixels are attributed, how the standings
// are ordered, and what it does when the floor or the level is not what a match expects.
#include <cmath>
#include <span>

#include "platform/analytics/analytics.h"
#include "platform/render/renderer.h"
#include "platform/settings/settings.h"
#include "support/floor_fixture.h"
#include "territory/paint_classifier.h"

namespace {

using game::GameState;
using platform::Color32;
using testing_support::FloorTest;
using testing_support::Patch;
using testing_support::TapAt;

class PixelCounterTest : public FloorTest {
 protected:
  void StoreLevel(int level) { platform::Settings(data_.path()).SetInt("level", level); }
  const game::Level& level() { return *game::GameManager::selectedLevel; }
  // Level 1: the player and Ruby, Mango, Lime, in that order.
  Color32 You() { return level().mainMapColor; }
  Color32 Ruby() { return level().enemyMapColors[0]; }
  Color32 Mango() { return level().enemyMapColors[1]; }
  Color32 Lime() { return level().enemyMapColors[2]; }
  std::vector<long> FramesOf(const std::string& event) {
    std::vector<long> frames;
    for (const auto& e : Events(event)) frames.push_back(e["frame"].get<long>());
    return frames;
  }
};

// The 1024 x 1024 floor of the real content holds 1,048,576 pixels: a quarter is 262,144.
constexpr int kQuarter = 262144, kEighth = 131072, kSixteenth = 65536;

TEST_F(PixelCounterTest, BeforeTheFirstMeasurementEveryRivalHasAnEmptyEntryInLevelOrder) {
  StoreLevel(6);
  StartPlaying();
  ASSERT_EQ(game::PixelCounter::Instance, &counter());
  ASSERT_EQ(level().enemies.size(), 5u);
  EXPECT_EQ(counter().rivalCount, 5);
  ASSERT_EQ(counter().rivalCounters.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const game::EnemyCounter& entry = *counter().rivalCounters[i];
    EXPECT_EQ(entry.name, level().names[i]);
    EXPECT_EQ(entry.color, level().enemyColors[i]);
    EXPECT_EQ(entry.mapColor, level().enemyMapColors[i]);
    EXPECT_EQ(entry.count, 0.0f);
  }
  Frames(118);
  EXPECT_EQ(counter().length, 0);
  EXPECT_TRUE(match().leaderBoard.empty());
  EXPECT_EQ(Publications(), 0u);
  EXPECT_EQ(screens().playerSliderText->text(), "You 0%");
}

TEST_F(PixelCounterTest, TheFloorIsMeasuredEveryTwoSecondsOfPlayAndOnceMoreAfterTheMatchEnds) {
  for (const int fps : {60, 30}) {
    SCOPED_TRACE(fps);
    StartPlaying(fps);
    // Time runs out 3 s into play: measured at 2 s, decided at 3 s, over at 3.7 s, and the
    // cycle that was waiting then still measures at 4 s.
    screens().time = 3.0f;
    Seconds(10.0);
    const long play = FramesOf("state").at(1);
    ASSERT_EQ(FramesOf("state").size(), 3u);
    const long over = FramesOf("state").at(2);
    const std::vector<long> measured = FramesOf("standings");
    ASSERT_EQ(measured.size(), 2u) << "no cycle follows the one that ends after the match";
    EXPECT_EQ(measured[0], play + 2 * fps);
    EXPECT_EQ(measured[1], play + 4 * fps);
    EXPECT_GT(measured[1], over);
    EXPECT_NE(screens().gameState(), GameState::Play);
    EXPECT_EQ(counter().length, floorPixels());
  }
}

TEST_F(PixelCounterTest, AFloorWithoutItsPaintedTextureIsSkippedAndMeasuredOnceItShows) {
  StartPlaying();
  platform::Texture* painted = counter().renderer->material().mainTexture;
  ASSERT_NE(painted, nullptr);
  counter().renderer->material().mainTexture = nullptr;
  Frames(120);
  EXPECT_EQ(Publications(), 0u);
  EXPECT_EQ(counter().length, 0);
  EXPECT_TRUE(match().leaderBoard.empty());
  EXPECT_EQ(screens().playerSliderText->text(), "You 0%");

  counter().renderer->material().mainTexture = painted;
  const auto standings = MeasureFloor({{You(), kQuarter}});
  EXPECT_EQ(standings["frame"], 240) << "the cycle kept running while nothing could be read";
  EXPECT_EQ(counter().length, floorPixels());
  EXPECT_EQ(counter().playerCount, kQuarter);
  EXPECT_EQ(screens().playerSliderText->text(), "You 25%");
}

TEST_F(PixelCounterTest, RivalsWithEqualCountsKeepThePreviousOrder) {
  struct Round {
    std::vector<Patch> floor;
    std::vector<std::string> order;  // the rivals, then leaderBoard's
    std::vector<std::string> bars;
  };
  StartPlaying();
  const std::vector<Round> rounds = {
      {{{Lime(), kQuarter}, {Mango(), kEighth}, {Ruby(), kSixteenth}},
       {"Lime", "Mango", "Ruby"},
       {"Lime 25%", "Mango 12.5%", "Ruby 6.25%"}},
      // All equal: the order of the round before stands, not the level's.
      {{{Lime(), kSixteenth}, {Mango(), kSixteenth}, {Ruby(), kSixteenth}},
       {"Lime", "Mango", "Ruby"},
       {"Lime 6.25%", "Mango 6.25%", "Ruby 6.25%"}},
      {{{Ruby(), kEighth}, {Mango(), kSixteenth}, {Lime(), kSixteenth}},
       {"Ruby", "Lime", "Mango"},
       {"Ruby 12.5%", "Lime 6.25%", "Mango 6.25%"}},
      // Nothing painted: every count is 0 and the last order stands.
      {{}, {"Ruby", "Lime", "Mango"}, {"Ruby 0%", "Lime 0%", "Mango 0%"}},
  };
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    SCOPED_TRACE("round " + std::to_string(r + 1));
    const auto standings = MeasureFloor(rounds[r].floor);
    EXPECT_EQ(RivalOrder(), rounds[r].order);
    std::vector<std::string> board = rounds[r].order;
    board.push_back("You");
    EXPECT_EQ(BoardNames(), board) << "the unpainted player comes last";
    EXPECT_EQ(BarTexts(), rounds[r].bars);
    EXPECT_EQ(screens().playerSliderText->text(), "You 0%");
    // The trace lists the same standings, in the same order, with whole counts.
    EXPECT_EQ(standings["length"], floorPixels());
    ASSERT_EQ(standings["entries"].size(), match().leaderBoard.size());
    for (std::size_t k = 0; k < match().leaderBoard.size(); ++k) {
      EXPECT_EQ(standings["entries"][k]["name"], match().leaderBoard[k]->name);
      ASSERT_TRUE(standings["entries"][k]["count"].is_number_integer());
      EXPECT_EQ(standings["entries"][k]["count"].get<double>(), match().leaderBoard[k]->count);
    }
  }
}

TEST_F(PixelCounterTest, ARivalTiedWithThePlayerRanksAboveItSoATieAtTimeOutIsALoss) {
  struct Case {
    const char* name;
    int playerPixels;
    std::vector<std::string> board;
    GameState result;
  };
  const Case cases[] = {
      {"tied", kEighth, {"Mango", "You", "Lime", "Ruby"}, GameState::Lose},
      {"one pixel ahead", kEighth + 1, {"You", "Mango", "Lime", "Ruby"}, GameState::Win},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlaying();
    // Time runs out half a second after the first measurement.
    screens().time = 2.5f;
    const std::vector<Patch> floor = {{Mango(), kEighth}, {You(), c.playerPixels}, {Lime(), kSixteenth}};
    MeasureFloor(floor);
    EXPECT_EQ(BoardNames(), c.board);
    ASSERT_TRUE(host().RunUntil([&] { return screens().gameState() != GameState::Play; }, 120));
    EXPECT_EQ(screens().gameState(), c.result);
    const auto& reports = host().analytics().Reports();
    ASSERT_EQ(reports.back().report, "level_finished");
    EXPECT_EQ(reports.back().fields["won"], c.result == GameState::Win);
  }
}

TEST_F(PixelCounterTest, PaintCountsByRedAndBlueAloneAndEverythingElseBelongsToNobody) {
  StartPlaying();
  Color32 shadedYou = You(), clearYou = You(), nearlyRuby = Ruby();
  shadedYou.g = static_cast<std::uint8_t>(You().g + 40);
  clearYou.a = 0;
  nearlyRuby.r = static_cast<std::uint8_t>(Ruby().r + 1);
  MeasureFloor({{shadedYou, 1000}, {clearYou, 500}, {nearlyRuby, 700}, {Mango(), 300}});
  EXPECT_EQ(counter().playerCount, 1500.0f) << "green and alpha are not compared";
  EXPECT_EQ(match().leaderBoard.front()->name, "You");
  EXPECT_EQ(match().leaderBoard.front()->count, 1500.0f);
  for (const game::EnemyCounterRef& rival : counter().rivalCounters)
    EXPECT_EQ(rival->count, rival->name == "Mango" ? 300.0f : 0.0f) << rival->name;
  EXPECT_EQ(counter().length, floorPixels()) << "unpainted and unknown paint still count in the total";
}

TEST_F(PixelCounterTest, ALevelWithTwoRivalsLeavesTheThirdBarEmptyAndItsTintAlone) {
  StartPlaying();
  // What the counter would have made of a level with two rivals (the loader refuses such
  // levels, but the counter must not reach past its rivals).
  counter().rivalCounters.pop_back();
  counter().rivalCount = 2;
  const Color32 thirdBar = BarColors()[2];
  MeasureFloor({{Mango(), kEighth}, {Ruby(), kSixteenth}});
  EXPECT_EQ(BarTexts(), (std::vector<std::string>{"Mango 12.5%", "Ruby 6.25%", ""}));
  EXPECT_EQ(BarColors()[2], thirdBar);
  EXPECT_EQ(BoardNames(), (std::vector<std::string>{"Mango", "Ruby", "You"}));
}

TEST_F(PixelCounterTest, TheFastClassificationMatchesTheReferenceOnAFloorPaintedInPlay) {
  // Press, then drag the finger round a circle so the player paints curves; the rivals play.
  hosts::InputScript drag;
  drag.steps.push_back({0, true, {540, 960}});
  for (long frame = 1; frame < 60 * 12; frame += 6) {
    const float a = static_cast<float>(frame) * 0.01f;
    drag.steps.push_back({frame, true, {540 + 300 * std::cos(a), 960 + 300 * std::sin(a)}});
  }
  StartMatch(drag);
  int checked = 0;
  float playerPainted = 0.0f;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    // A cycle counts in the order the standings had before it.
    const std::vector<game::EnemyCounterRef> order = counter().rivalCounters;
    const std::size_t before = Publications();
    Frames(1);
    if (Publications() == before) continue;
    SCOPED_TRACE("measurement at frame " + std::to_string(frame));
    std::vector<Color32> maps;
    for (const game::EnemyCounterRef& rival : order) maps.push_back(rival->mapColor);
    ASSERT_EQ(counter().colors.size(), static_cast<std::size_t>(floorPixels()));
    const game::PaintTally reference =
        game::ClassifyPaintReference(counter().colors, level().mainMapColor, maps);
    EXPECT_EQ(counter().playerCount, reference.player);
    float painted = counter().playerCount;
    for (std::size_t k = 0; k < order.size(); ++k) {
      EXPECT_EQ(order[k]->count, reference.rivals[k]) << order[k]->name;
      painted += order[k]->count;
    }
    EXPECT_LE(painted, static_cast<float>(counter().length));
    playerPainted = reference.player;
    ++checked;
  }
  EXPECT_GE(checked, 1);
  EXPECT_GT(playerPainted, 0.0f) << "the player painted the floor";
}

}  // namespace
