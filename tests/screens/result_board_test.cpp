// The result boards: one numbered row per painter in standings order with the player's row
// enlarged, built once per scene from the last measurement; after a rival's knock-out only the
// player's own row, centred.
#include "platform/core/transform.h"
#include "platform/settings/settings.h"
#include "screens/slider_counter.h"
#include "support/floor_fixture.h"

namespace {

using game::GameState;
using platform::Color32;
using platform::Vec3;
using testing_support::FloorTest;
using testing_support::Patch;
using testing_support::TapAt;

const Vec3 kRowScale{1.25f, 1.3f, 1.25f};
const Vec3 kPlayerRowScale{1.35f, 1.4f, 1.25f};

struct Row {
  std::string text;
  Vec3 scale;
  Color32 color;
  bool centred = false;
};

class ResultBoardTest : public FloorTest {
 protected:
  void StoreLevel(int level) { platform::Settings(data_.path()).SetInt("level", level); }
  const game::Level& level() { return *game::GameManager::selectedLevel; }
  Color32 RivalMap(const std::string& name) {
    const auto at = std::find(level().names.begin(), level().names.end(), name) - level().names.begin();
    return level().enemyMapColors.at(static_cast<std::size_t>(at));
  }
  Color32 RivalDisplay(const std::string& name) {
    const auto at = std::find(level().names.begin(), level().names.end(), name) - level().names.begin();
    return level().enemyColors.at(static_cast<std::size_t>(at));
  }
  bool Shows(platform::Object* panel) { return panel->activeSelf(); }
  std::vector<Row> Rows(const platform::Object* board) {
    std::vector<Row> rows;
    for (const platform::Object* child : board->children()) {
      const game::SliderCounter* slider = child->GetComponent<game::SliderCounter>();
      if (!slider) continue;
      rows.push_back({slider->text->text(), child->transform().localScale,
                      platform::ToColor32(slider->image->color()),
                      slider->text->align == platform::TextAlign::Center});
    }
    return rows;
  }
  /// The rows must be the trace's last board line, field for field.
  void ExpectTraced(const std::string& board, const std::vector<Row>& rows) {
    const auto boards = Events("board");
    ASSERT_EQ(boards.size(), 1u) << "one board per scene";
    EXPECT_EQ(boards[0]["board"], board);
    const auto& traced = boards[0]["rows"];
    ASSERT_EQ(traced.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(traced[k]["text"], rows[k].text);
      EXPECT_EQ(traced[k]["scale"][0].get<float>(), rows[k].scale.x);
      EXPECT_EQ(traced[k]["scale"][1].get<float>(), rows[k].scale.y);
      EXPECT_EQ(traced[k]["scale"][2].get<float>(), rows[k].scale.z);
      const Color32 c = rows[k].color;
      EXPECT_EQ(traced[k]["rgba"], (std::vector<int>{c.r, c.g, c.b, c.a}));
      EXPECT_EQ(traced[k]["align"], rows[k].centred ? "center" : "default");
    }
  }
  /// What a rival's touch does to the screens: the match is lost at once, the lose screen
  /// shows the player's own row, and comes a second later.
  void KnockedOutByARival() {
    screens().hideLoseLeaderBoard = true;
    screens().SetGameState(GameState::Lose);
    host().engine().CallLater(match(), "Lose", 1.0f);
  }
};

void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k + 1));
    EXPECT_EQ(actual[k].text, expected[k].text);
    EXPECT_EQ(actual[k].scale, expected[k].scale);
    EXPECT_EQ(actual[k].color, expected[k].color);
    EXPECT_EQ(actual[k].centred, expected[k].centred);
  }
}

TEST_F(ResultBoardTest, AWinAtTimeOutListsEveryPainterNumberedWithOnlyThePlayersRowEnlarged) {
  StoreLevel(3);  // four rivals: Lime, Violet, Sunny, Rose
  StartPlaying();
  ASSERT_EQ(level().enemies.size(), 4u);
  screens().time = 2.5f;
  MeasureFloor({{level().mainMapColor, 262144},
                {RivalMap("Lime"), 131072},
                {RivalMap("Violet"), 1000},
                {RivalMap("Sunny"), 500}});
  // The fourth rival has no bar but is on the board.
  EXPECT_EQ(BarTexts(), (std::vector<std::string>{"Lime 12.5%", "Violet 0.1%", "Sunny 0.05%"}));
  ASSERT_TRUE(host().RunUntil([&] { return Shows(screens().winPanel); }, 120));

  const std::vector<Row> expected = {
      {"1 -  You 25%", kPlayerRowScale, level().mainColor},
      {"2 -  Lime 12.5%", kRowScale, RivalDisplay("Lime")},
      {"3 -  Violet 0.1%", kRowScale, RivalDisplay("Violet")},
      {"4 -  Sunny 0.05%", kRowScale, RivalDisplay("Sunny")},
      {"5 -  Rose 0%", kRowScale, RivalDisplay("Rose")},
  };
  ExpectRows(Rows(screens().winLeaderBoard), expected);
  ExpectTraced("win", expected);
  EXPECT_TRUE(Rows(screens().loseLeaderBoard).empty());
}

TEST_F(ResultBoardTest, ATieForFirstLosesAndThePlayersSecondRowIsTheEnlargedOne) {
  StartPlaying();
  screens().time = 2.5f;
  MeasureFloor({{RivalMap("Mango"), 131072}, {level().mainMapColor, 131072}, {RivalMap("Lime"), 65536}});
  ASSERT_TRUE(host().RunUntil([&] { return Shows(screens().losePanel); }, 120));
  const std::vector<Row> expected = {
      {"1 -  Mango 12.5%", kRowScale, RivalDisplay("Mango")},
      {"2 -  You 12.5%", kPlayerRowScale, level().mainColor},
      {"3 -  Lime 6.25%", kRowScale, RivalDisplay("Lime")},
      {"4 -  Ruby 0%", kRowScale, RivalDisplay("Ruby")},
  };
  ExpectRows(Rows(screens().loseLeaderBoard), expected);
  ExpectTraced("lose", expected);
}

TEST_F(ResultBoardTest, TheBoardIsBuiltOnceAndKeepsItsRowsWhenTheLastMeasurementComesIn) {
  StartPlaying();
  screens().time = 2.5f;
  MeasureFloor({{level().mainMapColor, 262144}, {RivalMap("Ruby"), 1000}});
  ASSERT_TRUE(host().RunUntil([&] { return Shows(screens().winPanel); }, 120));
  const std::vector<Row> won = Rows(screens().winLeaderBoard);
  ASSERT_EQ(won.size(), 4u);
  EXPECT_EQ(won[0].text, "1 -  You 25%");

  // A lose screen after the win screen shows, but builds nothing.
  screens().SetPanel(GameState::Lose);
  EXPECT_TRUE(Shows(screens().losePanel));
  EXPECT_TRUE(Rows(screens().loseLeaderBoard).empty());
  ExpectRows(Rows(screens().winLeaderBoard), won);

  // The cycle that was waiting when the match ended measures once more; the board stays.
  MeasureFloor({{RivalMap("Lime"), 262144}, {level().mainMapColor, 1000}});
  EXPECT_EQ(match().leaderBoard.front()->name, "Lime");
  ExpectRows(Rows(screens().winLeaderBoard), won);
  EXPECT_EQ(Events("board").size(), 1u);
  const std::size_t published = Publications();
  Seconds(4.0);
  EXPECT_EQ(Publications(), published) << "no measuring after the match";
}

TEST_F(ResultBoardTest, AWinBeforeTheFirstMeasurementHasAnEmptyBoard) {
  StartPlaying();
  // Every rival out of the fight at once: the match is won 0.7 s later, before 2 s of play.
  match().enemies.clear();
  ASSERT_TRUE(host().RunUntil([&] { return Shows(screens().winPanel); }, 60));
  EXPECT_EQ(Publications(), 0u);
  EXPECT_TRUE(Rows(screens().winLeaderBoard).empty());
  ExpectTraced("win", {});
  NextPublication();
  EXPECT_FALSE(match().leaderBoard.empty());
  EXPECT_TRUE(Rows(screens().winLeaderBoard).empty());
}

TEST_F(ResultBoardTest, AKnockOutByARivalShowsOnlyThePlayersOwnRowCentredAtTheNormalScale) {
  struct Case {
    const char* name;
    bool measuredFirst;
    std::string text;
  };
  const Case cases[] = {
      {"after the first measurement", true, "You 12.5%"},
      // Before the floor was ever measured the player has no entry: nothing of its paint has
      // been counted, so the row shows the player at 0%.
      {"before the first measurement", false, "You 0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlaying();
    if (c.measuredFirst)
      MeasureFloor({{RivalMap("Ruby"), 262144}, {level().mainMapColor, 131072}});
    else
      Frames(30);
    KnockedOutByARival();
    EXPECT_EQ(screens().gameState(), GameState::Lose);
    EXPECT_FALSE(Shows(screens().losePanel));
    ASSERT_TRUE(host().RunUntil([&] { return Shows(screens().losePanel); }, 61));
    const std::vector<Row> expected = {{c.text, kRowScale, level().mainColor, true}};
    ExpectRows(Rows(screens().loseLeaderBoard), expected);
    ExpectTraced("lose", expected);
  }
}

}  // namespace
