// The road of a match: the stored level and the level played, the start press, the countdown,
// the decision at the end, the reports, and Next and Restart.
#include <set>

#include "match/object_names.h"
#include "platform/analytics/analytics.h"
#include "platform/anim/animator.h"
#include "platform/paint/paint_decal.h"
#include "platform/core/scheduler.h"
#include "platform/paint/paintable_texture.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "rivals/enemy.h"
#include "scene/content.h"
#include "support/match_fixture.h"

namespace {

using game::GameState;
using testing_support::MatchTest;
using testing_support::TapAt;

// Plays whole matches without a window and checks how they begin, run and end. A test stores a
// level number, calls StartMatch with or without scripted taps, steps the match by frames or
// seconds, and then reads the result from the live screens, the recorded events, the pending
// scheduler calls or the analytics reports. The level has to be stored before StartMatch, because
// loading the scene is what reads it. The selected level is static state on GameManager and
// changes with a later start, so tests read it again after each one.
class MatchFlowTest : public MatchTest {
 protected:
  // Writes through a temporary Settings on the fixture's data path. Tests that check what the game
  // stored open another Settings on that same path.
  void StoreLevel(int level) { platform::Settings(data_.path()).SetInt("level", level); }
  std::vector<std::string> SpawnedNames() {
    std::vector<std::string> names;
    for (const auto& e : Events("spawn")) names.push_back(e["name"]);
    return names;
  }
  // Keeps the order of the events, so texts[k] is the k-th text that widget was given and the last
  // entry is what it shows at the end.
  std::vector<std::string> Texts(const std::string& widget) {
    std::vector<std::string> texts;
    for (const auto& e : Events("text"))
      if (e["widget"] == widget) texts.push_back(e["text"]);
    return texts;
  }
  // Counts delayed calls still waiting on the match object. This lets a test see that Win or Lose
  // has been decided before the call runs and changes the screen.
  int Pending(const char* method) { return host().engine().scheduler().PendingCalls(match(), method); }
  // Measure the floor as a rival-led or player-led standings entry, for decisions.
  void LeadBy(const std::string& name) {
    // Replaces the whole standings with one entry, so the named painter leads whatever the floor
    // looks like. Callers check the outcome within a second or so, before the first real
    // measurement at two seconds could give other standings.
    auto entry = std::make_shared<game::EnemyCounter>();
    entry->name = name;
    entry->count = 10;
    match().leaderBoard = {entry};
  }
};

TEST_F(MatchFlowTest, AFirstLaunchPlaysLevelOneAndShowsTheStartScreen) {
  StartMatch(std::nullopt);
  EXPECT_EQ(match().levelNumber, 1);
  // Compares addresses: the selected level must be the entry inside the host's content, not an
  // equal copy of it.
  EXPECT_EQ(game::GameManager::selectedLevel, &host().content().levels[0]);
  EXPECT_EQ(screens().levelText->text(), "Level 1");
  EXPECT_EQ(screens().gameState(), GameState::Start);
  EXPECT_TRUE(screens().startPanel->activeSelf());
  EXPECT_FALSE(screens().playPanel->activeSelf());
  ASSERT_EQ(Events("scene").size(), 1u);
  EXPECT_EQ(Events("scene")[0]["level"], 1);
  const auto& reports = host().analytics().Reports();
  // Only the start has been reported at this point. The report carries the level as the string
  // "1", while the scene event above carries it as a number.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report, "level_started");
  EXPECT_EQ(reports[0].fields, (nlohmann::ordered_json{{"level", "1"}}));
  // Three rivals, three bars with their names at 0%, in display colours.
  EXPECT_EQ(SpawnedNames(), (std::vector<std::string>{"Ruby", "Mango", "Lime"}));
  EXPECT_EQ(match().enemies.size(), 3u);
  EXPECT_EQ(screens().slidersText[0]->text(), "Ruby 0%");
  EXPECT_EQ(screens().slidersText[2]->text(), "Lime 0%");
  EXPECT_EQ(screens().playerSliderText->text(), "You 0%");
  // Index 1 is Mango. Its bar and its paint must show the same colour, compared as 8-bit channels
  // so that float rounding does not matter.
  EXPECT_EQ(platform::ToColor32(screens().slidersColors[1]->color()), (platform::Color32{255, 146, 0, 255}));
  EXPECT_EQ(platform::ToColor32(match().enemies[1]->paint->color()), (platform::Color32{255, 146, 0, 255}));
}

TEST_F(MatchFlowTest, TheStoredLevelPicksTheLevelAndPastTheLastOneOfTheNinthOnIsDrawn) {
  // Stored levels count from 1 and the list from 0, so level 12 is index 11, the last one before
  // drawing begins.
  StoreLevel(12);
  StartMatch(std::nullopt);
  EXPECT_EQ(game::GameManager::selectedLevel, &host().content().levels[11]);
  EXPECT_EQ(screens().levelText->text(), "Level 12");

  std::set<const game::Level*> drawn;
  StoreLevel(13);
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    StartMatch(std::nullopt, seed);
    const auto& levels = host().content().levels;
    // Subtracting pointers gives an index only within one array, so the levels are fetched again
    // after each StartMatch. Indices 8 to 11 are levels nine to twelve, while the text still shows
    // the stored 13.
    const auto index = game::GameManager::selectedLevel - levels.data();
    EXPECT_GE(index, 8) << "seed " << seed;
    EXPECT_LE(index, 11) << "seed " << seed;
    EXPECT_EQ(screens().levelText->text(), "Level 13");
    drawn.insert(game::GameManager::selectedLevel);
  }
  EXPECT_GT(drawn.size(), 1u) << "another seed can draw another level";
}

TEST_F(MatchFlowTest, ALevelWithFiveRivalsSpawnsFiveAndFillsThreeBars) {
  StoreLevel(6);
  StartMatch(std::nullopt);
  const game::Level& level = *game::GameManager::selectedLevel;
  ASSERT_EQ(level.enemies.size(), 5u);
  EXPECT_EQ(match().enemies.size(), 5u);
  EXPECT_EQ(SpawnedNames(), std::vector<std::string>(level.names.begin(), level.names.begin() + 5));
  // Bars are filled in the level's own order, so bar k carries the name of rival k.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(screens().slidersText[k]->text(), level.names[k] + " 0%");
}

TEST_F(MatchFlowTest, ALevelMayRestItsRivalsLessThanTheMatchControllerDoes) {
  StartMatch(std::nullopt);
  // Taken by value, so that it can still be compared after the second StartMatch. Level 1 has no
  // peace time of its own and falls back to this one; level 12 brings its own, which must be
  // shorter.
  const float usual = host().content().match.peaceTime;
  EXPECT_FALSE(game::GameManager::selectedLevel->peaceTime.has_value());
  EXPECT_EQ(match().peaceTime, usual);
  StoreLevel(12);
  StartMatch(std::nullopt);
  ASSERT_TRUE(game::GameManager::selectedLevel->peaceTime.has_value());
  EXPECT_EQ(match().peaceTime, *game::GameManager::selectedLevel->peaceTime);
  EXPECT_LT(match().peaceTime, usual);
}

TEST_F(MatchFlowTest, TheFirstPressStartsPlayAndLaterPressesDoNothing) {
  hosts::InputScript taps;
  // Each step is a frame, whether the finger is down, and where it is. The first tap goes down at
  // frame 30 and up at 31; the second, at 60, falls in the middle of play.
  taps.steps = {{30, true, {540, 400}}, {31, false, {540, 400}}, {60, true, {100, 100}},
                {61, false, {100, 100}}};
  StartMatch(taps);
  // Runs frames 0 to 29, so the press at frame 30 has not been seen yet. The single frame after it
  // handles the press, which is why the Play event carries frame 30.
  Frames(30);
  EXPECT_EQ(screens().gameState(), GameState::Start);
  Frames(1);
  EXPECT_EQ(screens().gameState(), GameState::Play);
  const auto states = Events("state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1]["state"], "Play");
  EXPECT_EQ(states[1]["frame"], 30);
  EXPECT_TRUE(screens().playPanel->activeSelf());
  EXPECT_TRUE(match().paintableTexture->enabled());
  EXPECT_TRUE(player().animator->GetBool("Run"));
  // Runs frames 31 to 90 and so covers the second press. The counts stay at two, one for Start and
  // one for Play.
  Frames(60);
  EXPECT_EQ(Events("state").size(), 2u) << "a press during play changes nothing";
  EXPECT_EQ(Events("panel").size(), 2u);
}

TEST_F(MatchFlowTest, AStartingFrameBelow35FramesPerSecondPaintsTheFloorAt512) {
  struct Case {
    int fps;
    int floor;
  };
  // The limit itself counts as fast enough: 35 keeps the 1024 floor and 34 drops to 512. The tap
  // at frame 0 means that one frame is enough to have the size chosen.
  for (const Case c : {Case{60, 1024}, Case{35, 1024}, Case{34, 512}, Case{30, 512}}) {
    StartMatch(TapAt(0), 1, c.fps);
    Frames(1);
    EXPECT_EQ(match().paintableTexture->width(), c.floor) << c.fps << " fps";
    EXPECT_EQ(match().paintableTexture->height(), c.floor) << c.fps << " fps";
  }
}

TEST_F(MatchFlowTest, TheCountdownShowsWholeSecondsFromTheFirstFrameDownToZero) {
  StartMatch(TapAt(0));
  const int seconds = static_cast<int>(host().content().match.levelTime);
  ASSERT_GE(seconds, 11) << "the content's match is long enough to show 10 and 09";
  Frames(1);
  EXPECT_EQ(screens().timeText->text(), std::to_string(seconds));
  // One second more than the match lasts, so that the last text is reached with time to spare.
  Seconds(seconds + 1);
  const auto texts = Texts(game::names::kTimeText);
  // One text for each number shown, not one for each frame: from the full time down to zero makes
  // seconds + 1 entries. Entry k shows seconds - k, so for a 60 second match entry 50 is "10" and
  // entry 51 is "09", padded to two digits.
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(seconds + 1));
  EXPECT_EQ(texts.front(), std::to_string(seconds));
  EXPECT_EQ(texts[static_cast<std::size_t>(seconds - 10)], "10");
  EXPECT_EQ(texts[static_cast<std::size_t>(seconds - 9)], "09");
  EXPECT_EQ(texts.back(), "00");
  EXPECT_LE(screens().time, 0.0f);
}

TEST_F(MatchFlowTest, ThePlayerWhoWaitsOnTheStartScreenStillPlaysTheWholeMatch) {
  StartMatch(TapAt(600));  // ten seconds on the start screen
  const float levelTime = host().content().match.levelTime;
  // Runs frames 0 to 599, all before the press at frame 600.
  Frames(600);
  ASSERT_EQ(screens().gameState(), GameState::Start);
  EXPECT_EQ(screens().time, levelTime) << "the clock waits for the press";
  EXPECT_EQ(screens().timeText->text(), std::to_string(static_cast<int>(levelTime)));
  Frames(1);  // the press
  ASSERT_EQ(screens().gameState(), GameState::Play);
  EXPECT_EQ(screens().time, levelTime) << "the countdown starts with the press";
  Seconds(10);
  // The tolerance is a little more than one frame at 60 frames per second, about 0.017 s.
  EXPECT_NEAR(screens().time, levelTime - 10.0f, 0.02f);
  EXPECT_EQ(screens().timeText->text(), std::to_string(static_cast<int>(levelTime) - 10));
}

TEST_F(MatchFlowTest, NoDecisionIsTakenAtTimeOutUntilTheFloorHasBeenMeasured) {
  StartMatch(TapAt(0));
  Frames(2);
  // Leaves less than one frame on the clock, so the next frame takes it past zero without playing
  // the whole match.
  screens().time = 0.001f;
  Frames(1);
  ASSERT_TRUE(match().leaderBoard.empty());
  EXPECT_FALSE(screens().decided());
  EXPECT_EQ(Pending("Win") + Pending("Lose"), 0);
  // The first measurement, two seconds after the press, settles it.
  Seconds(2.0);
  ASSERT_FALSE(match().leaderBoard.empty());
  EXPECT_TRUE(screens().decided());
  // The sum is checked because the leader depends on what was painted in those two seconds; either
  // result will do, but just one may be scheduled.
  EXPECT_EQ(Pending("Win") + Pending("Lose"), 1);
}

TEST_F(MatchFlowTest, TheEndOfMatchDecisionTakesTheFirstConditionThatHoldsAndOnlyOnce) {
  struct Case {
    const char* name;
    const char* leader;  // nullptr: standings empty
    bool timeOut;
    bool noRivalLeft;
    const char* scheduled;  // nullptr: nothing
  };
  // Together the cases fix the order of the checks. Time-out with empty standings decides nothing,
  // even with no rival left. After that, having no rival left wins, even when a rival leads at
  // time-out. Then time-out gives Win or Lose by who is first. With time left and rivals left,
  // nothing happens.
  const Case cases[] = {
      {"player first at time-out", "You", true, false, "Win"},
      {"rival first at time-out", "Ruby", true, false, "Lose"},
      {"no rival left before time-out", "Ruby", false, true, "Win"},
      {"no rival left, rival first, at time-out", "Ruby", true, true, "Win"},
      {"time left, rivals left", "You", false, false, nullptr},
      {"time-out with no standings yet", nullptr, true, false, nullptr},
      {"time-out with no standings yet and no rival left", nullptr, true, true, nullptr},
      {"no rival left and no standings yet, time left", nullptr, false, true, "Win"},
  };
  for (const Case& c : cases) {
    StartMatch(TapAt(0));
    Frames(2);
    if (c.leader) LeadBy(c.leader);
    if (c.timeOut) screens().time = 0.001f;
    if (c.noRivalLeft) match().enemies.clear();
    Frames(1);
    // The null check comes first because a std::string may not be built from nullptr. The
    // comparison gives true or false, which stands for one or no pending call.
    EXPECT_EQ(Pending("Win"), c.scheduled && std::string(c.scheduled) == "Win") << c.name;
    EXPECT_EQ(Pending("Lose"), c.scheduled && std::string(c.scheduled) == "Lose") << c.name;
    // The conditions still hold during these frames, so a decision taken again would raise the
    // count. Five frames are also shorter than the 0.7 s delay, so the first call is still
    // pending.
    Frames(5);
    EXPECT_EQ(Pending("Win") + Pending("Lose"), c.scheduled ? 1 : 0) << c.name << ": decided once";
  }
}

TEST_F(MatchFlowTest, WinAndLoseSwitchTheScreensAndReportTheLevelOnce) {
  struct Case {
    const char* leader;
    GameState state;
    bool won;
    double score;
  };
  for (const Case c : {Case{"You", GameState::Win, true, 1.0}, Case{"Ruby", GameState::Lose, false, 0.0}}) {
    StartMatch(TapAt(0));
    Frames(2);
    LeadBy(c.leader);
    screens().time = 0.001f;
    // 0.69 s and then 0.05 s more bracket the 0.7 s delay between the decision and the screen:
    // still Play before it, switched at 0.74 s.
    Seconds(0.69);
    EXPECT_EQ(screens().gameState(), GameState::Play) << "the state stays Play for 0.7 s";
    Seconds(0.05);
    EXPECT_EQ(screens().gameState(), c.state);
    EXPECT_TRUE((c.won ? screens().winPanel : screens().losePanel)->activeSelf());
    const auto& reports = host().analytics().Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].report, "level_finished");
    EXPECT_EQ(reports[1].fields["won"], c.won);
    EXPECT_EQ(reports[1].fields["score"], c.score);
    EXPECT_EQ(reports[1].fields["level"], reports[0].fields["level"]);
  }
}

TEST_F(MatchFlowTest, NextStoresTheFollowingLevelAndRestartKeepsIt) {
  StoreLevel(3);
  StartMatch(std::nullopt);
  // Called directly, which skips the decision and its delay. The button press then needs one frame
  // for the scene to load again, the second load counted below.
  match().Win();
  host().engine().Find(game::names::kNextButton)->GetComponent<platform::Button>()->Press();
  Frames(1);
  EXPECT_EQ(platform::Settings(data_.path()).GetInt("level", 1), 4);
  EXPECT_EQ(screens().levelText->text(), "Level 4");
  EXPECT_EQ(screens().gameState(), GameState::Start);
  EXPECT_EQ(host().engine().sceneLoads(), 2);

  match().Lose();
  host().engine().Find(game::names::kRestartButton)->GetComponent<platform::Button>()->Press();
  Frames(1);
  EXPECT_EQ(platform::Settings(data_.path()).GetInt("level", 1), 4);
  EXPECT_EQ(screens().levelText->text(), "Level 4");
  EXPECT_EQ(match().enemies.size(), game::GameManager::selectedLevel->enemies.size());
}

TEST_F(MatchFlowTest, StoredLevelsAtTheEndsOfTheNumberRangePlayAndCountSafely) {
  struct Case {
    int stored;
    const char* shown;     // the level text of the first load
    const char* afterNext; // ... and after Next
    bool warned;           // the stored number was not one the game writes
  };
  constexpr int kMost = std::numeric_limits<int>::max();
  // Numbers below 1 play level 1 with a warning, and Next goes on from there to 2. At the top,
  // Next from 2147483646 reaches the largest int, and from the largest int it stays there instead
  // of overflowing.
  const Case cases[] = {
      {0, "Level 1", "Level 2", true},
      {-5, "Level 1", "Level 2", true},
      {std::numeric_limits<int>::min(), "Level 1", "Level 2", true},
      {kMost - 1, "Level 2147483646", "Level 2147483647", false},
      {kMost, "Level 2147483647", "Level 2147483647", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case has its own directory, so the number stored by Next in one case cannot reach the
    // following one. StoreLevel is not used because it writes to the fixture's directory.
    testing_support::TempDir data;
    platform::Settings(data.path()).SetInt("level", c.stored);
    hosts::HeadlessOptions o = testing_support::MatchOptions(data);
    StartMatch(o);
    EXPECT_EQ(screens().levelText->text(), c.shown);
    EXPECT_EQ(!host().warnings().empty(), c.warned);
    match().Win();
    host().engine().Find(game::names::kNextButton)->GetComponent<platform::Button>()->Press();
    Frames(1);
    EXPECT_EQ(screens().levelText->text(), c.afterNext);
    // Reads the number back from the settings, so that what is stored and what is shown must agree
    // after Next.
    const int stored = platform::Settings(data.path()).GetInt("level", 1);
    EXPECT_EQ("Level " + std::to_string(stored), c.afterNext);
  }
}

}  // namespace
