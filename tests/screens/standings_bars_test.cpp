// The HUD's standings bars: how a share of the floor is written, and which painter's name and
// colour each bar shows as the standings move.
#include "support/floor_fixture.h"

namespace {

using game::GameState;
using platform::Color32;
using testing_support::FloorTest;
using testing_support::Patch;
using testing_support::TapAt;

class StandingsBarsTest : public FloorTest {
 protected:
  const game::Level& level() { return *game::GameManager::selectedLevel; }
};

TEST_F(StandingsBarsTest, SharesOfA512FloorAreRoundedToTwoDecimalsWithHalvesToEven) {
  struct Case {
    int pixels;
    const char* text;
  };
  const Case cases[] = {
      {65536, "You 25%"},     // a quarter
      {32768, "You 12.5%"},   // an eighth
      {8192, "You 3.12%"},    // exactly 3.125: the half goes to the even neighbour
      {12345, "You 4.71%"},   // 4.709...
      {1, "You 0%"},          // one pixel rounds away
      {262144, "You 100%"},   // the whole floor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    // Below 35 frames per second the floor is painted and measured at 512 x 512.
    StartPlaying(30);
    ASSERT_EQ(floor().surface()->width(), 512);
    ASSERT_EQ(floor().surface()->height(), 512);
    MeasureFloor({{level().mainMapColor, c.pixels}});
    EXPECT_EQ(counter().length, 262144);
    EXPECT_EQ(screens().playerSliderText->text(), c.text);
  }
}

// Level 1 with every map colour moved away from its display colour in green, which the floor
// measurement ignores: the bars must still show display colours.
class DisplayColourBarsTest : public StandingsBarsTest {
 protected:
  void SetUp() override {
    hosts::HeadlessOptions o = testing_support::MatchOptions(data_);
    o.contentDir = testing_support::EditedContent(content_, [](nlohmann::json& levels) {
      nlohmann::json& first = levels["levels"][0];
      first["mainMapColor"][1] = (first["mainColor"][1].get<int>() + 90) % 256;
      for (nlohmann::json& map : first["enemyMapColors"]) map[1] = (map[1].get<int>() + 90) % 256;
    });
    o.input = TapAt(0);
    StartMatch(std::move(o));
    Frames(1);
    QuietArena();
  }
  Color32 Display(std::size_t i) { return level().enemyColors[i]; }
  Color32 Map(std::size_t i) { return level().enemyMapColors[i]; }
  testing_support::TempDir content_;
};

TEST_F(DisplayColourBarsTest, EachBarShowsTheNameShareAndDisplayColourOfTheRivalInItsPlace) {
  // Ruby, Mango, Lime in level order.
  ASSERT_NE(Map(0), Display(0));
  ASSERT_NE(level().mainMapColor, level().mainColor);
  struct Round {
    std::vector<Patch> floor;
    std::vector<std::string> bars;
    std::vector<std::size_t> rivals;  // level index of the rival in each bar
  };
  const Round rounds[] = {
      {{{Map(2), 262144}, {Map(0), 131072}, {Map(1), 65536}, {level().mainMapColor, 32768}},
       {"Lime 25%", "Ruby 12.5%", "Mango 6.25%"},
       {2, 0, 1}},
      {{{Map(1), 262144}, {Map(2), 131072}, {level().mainMapColor, 32768}},
       {"Mango 25%", "Lime 12.5%", "Ruby 0%"},
       {1, 2, 0}},
  };
  for (const Round& r : rounds) {
    MeasureFloor(r.floor);
    EXPECT_EQ(BarTexts(), r.bars);
    EXPECT_EQ(screens().playerSliderText->text(), "You 3.12%");
    std::vector<Color32> display;
    for (std::size_t i : r.rivals) display.push_back(Display(i));
    EXPECT_EQ(BarColors(), display);
    EXPECT_EQ(platform::ToColor32(screens().playerSliderColor->color()), level().mainColor)
        << "the player's bar keeps its colour";
  }
  // The standings carry both colours: display to show, map to measure by.
  for (const game::EnemyCounterRef& e : match().leaderBoard) {
    if (e->name == "You") {
      EXPECT_EQ(e->color, level().mainColor);
      EXPECT_EQ(e->mapColor, level().mainMapColor);
      continue;
    }
    const std::size_t i = static_cast<std::size_t>(
        std::find(level().names.begin(), level().names.end(), e->name) - level().names.begin());
    ASSERT_LT(i, 3u) << e->name;
    EXPECT_EQ(e->color, Display(i)) << e->name;
    EXPECT_EQ(e->mapColor, Map(i)) << e->name;
  }
}

}  // namespace
