// The view of the match that the hosts, the autopilot and the presentation read: who is who,
// where they stand, what the screens show, the standings, and who knocked the player out.
#include <string>

#include "match/match_view.h"
#include "match/object_names.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"
#include "platform/settings/settings.h"
#include "platform/ui/text.h"
#include "scene/content.h"
#include "screens/ui_manager.h"
#include "support/rival_fixture.h"

namespace {

using game::GameState;
using game::MatchView;
using game::PanelView;
using platform::Vec3;
using testing_support::RivalTest;

// An open stretch of floor in the south of the arena.
const Vec3 kPlayerSpot{0.0f, 0.0f, -9.0f};

// Compares the snapshot that MatchView::Now takes of a match, and the quicker MatchView::Glance,
// with the game objects they describe. A test loads the scene with StartHeld, puts the player and
// rivals where it wants them, calls Play, and steps until the event it needs has happened. A view
// describes the moment it was taken, so tests take a new one after stepping. A level other than
// the default has to be stored before StartHeld.
class MatchViewTest : public RivalTest {};

// Uses no fixture, so no scene has been loaded for it. Both calls have to report that nothing is
// live instead of reaching for a match that is not there.
TEST(MatchViewWithoutAScene, IsNotLive) {
  EXPECT_FALSE(MatchView::Now().live);
  EXPECT_FALSE(MatchView::Glance().live);
}

TEST_F(MatchViewTest, OnTheStartScreenItShowsTheLevelItsPaintersAndTheFullClock) {
  platform::Settings(data_.str()).SetInt("level", 3);
  StartHeld();
  const MatchView view = MatchView::Now();
  const game::Level& level = *game::GameManager::selectedLevel;
  ASSERT_TRUE(view.live);
  EXPECT_EQ(view.state, GameState::Start);
  EXPECT_EQ(view.panel, PanelView::Start);
  EXPECT_EQ(view.level, 3);
  // Exact equality is right here: the clock has not begun to run before the press.
  EXPECT_EQ(view.timeLeft, host().content().match.levelTime);
  EXPECT_EQ(view.player.name, level.playerName);
  EXPECT_EQ(view.player.color, level.mainColor);
  EXPECT_EQ(view.playerMapColor, level.mainMapColor);
  EXPECT_EQ(view.player.position, player().object().transform().Position());
  EXPECT_EQ(view.player.speed, player().speed);
  EXPECT_EQ(view.playerTurnRate, player().rotationSpeed);
  EXPECT_FALSE(view.player.knockedOut);
  EXPECT_FALSE(view.player.diving);
  EXPECT_FALSE(view.player.pushedBack);
  // Asserted, not just expected, because the loop below uses the same index for the view's rivals
  // and the level's lists.
  ASSERT_EQ(view.rivals.size(), level.names.size());
  for (std::size_t i = 0; i < view.rivals.size(); ++i) {
    EXPECT_EQ(view.rivals[i].name, level.names[i]) << i;
    EXPECT_EQ(view.rivals[i].color, level.enemyColors[i]) << i;
    EXPECT_EQ(view.rivals[i].position, Rival(i).object().transform().Position()) << i;
    EXPECT_EQ(view.rivals[i].forward, Rival(i).object().transform().Forward()) << i;
    EXPECT_FALSE(view.rivals[i].knockedOut) << i;
  }
  // There are no standings until the floor has been measured, and that begins only with play.
  EXPECT_TRUE(view.standings.empty());
  EXPECT_TRUE(view.knockedOutBy.empty());
  ASSERT_NE(view.floor, nullptr);
}

TEST_F(MatchViewTest, ItHandsThePaintersBodiesAndTheWidgetsThatShowTheMatch) {
  StartHeld();
  const MatchView view = MatchView::Now();
  ASSERT_TRUE(view.live);
  ASSERT_NE(view.player.body, nullptr);
  EXPECT_EQ(view.player.body, player().renderer);
  ASSERT_EQ(view.rivals.size(), match().enemies.size());
  for (std::size_t i = 0; i < view.rivals.size(); ++i) {
    // A rival's body is the renderer on its model child, while the player's is the renderer the
    // player itself holds. The child is looked up by name here, so the view is checked against the
    // scene.
    const platform::Object* model = Rival(i).object().FindChild(game::names::kModel);
    ASSERT_NE(model, nullptr) << i;
    ASSERT_NE(view.rivals[i].body, nullptr) << i;
    EXPECT_EQ(view.rivals[i].body, model->GetComponent<platform::Renderer>()) << i;
  }
  const game::UIManager& screens = *game::UIManager::Instance;
  const game::WidgetsView& w = view.widgets;
  EXPECT_EQ(w.playerBar, screens.playerSliderColor);
  ASSERT_EQ(w.rivalBars.size(), screens.slidersColors.size());
  for (std::size_t i = 0; i < w.rivalBars.size(); ++i) EXPECT_EQ(w.rivalBars[i], screens.slidersColors[i]) << i;
  EXPECT_EQ(w.timer, screens.timeText);
  EXPECT_EQ(w.startPanel, screens.startPanel);
  ASSERT_NE(w.startHint, nullptr);
  // The hint is found as a child of the start panel and has no field of its own on the screens to
  // compare with.
  EXPECT_EQ(w.startHint, screens.startPanel->FindChild(game::names::kHint)->GetComponent<platform::Text>());
  EXPECT_EQ(w.winPanel, screens.winPanel);
  EXPECT_EQ(w.winBoard, screens.winLeaderBoard);
  EXPECT_EQ(w.losePanel, screens.losePanel);
  EXPECT_EQ(w.loseBoard, screens.loseLeaderBoard);
  // The comparisons above would also pass if both sides were null, so these widgets are checked to
  // exist as well.
  EXPECT_NE(w.playerBar, nullptr);
  EXPECT_NE(w.timer, nullptr);
  EXPECT_NE(w.winBoard, nullptr);
  EXPECT_NE(w.loseBoard, nullptr);
}

TEST_F(MatchViewTest, TheStandingsAreTheLatestMeasurementFirstPlaceFirst) {
  StartHeld();
  Play();
  // The floor is measured every two seconds, so 4.1 s covers the measurements at 2 and 4 seconds.
  // With two of them, the test can tell the latest from the first.
  Seconds(4.1);  // two measurements
  const MatchView view = MatchView::Now();
  EXPECT_EQ(view.panel, PanelView::Play);
  EXPECT_LT(view.timeLeft, host().content().match.levelTime - 4.0f);
  const auto measured = Events("standings");
  ASSERT_EQ(measured.size(), 2u);
  const auto& entries = measured.back()["entries"];
  ASSERT_EQ(view.standings.size(), entries.size());
  const int length = measured.back()["length"];
  int players = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(view.standings[k].name, entries[k]["name"]) << k;
    const float count = entries[k]["count"].get<float>();
    // A share is a percentage of the measured length: a count of 50 in a length of 200 gives 25.
    EXPECT_FLOAT_EQ(view.standings[k].share, count * 100.0f / static_cast<float>(length)) << k;
    // Adds 1 for the player's entry and 0 for a rival's, so the total must come to one.
    players += view.standings[k].isPlayer;
    if (k > 0) {
      // Equal shares are allowed, since two painters may hold the same amount of floor.
      EXPECT_GE(view.standings[k - 1].share, view.standings[k].share) << k;
    }
  }
  EXPECT_EQ(players, 1);
}

TEST_F(MatchViewTest, AfterARivalKnocksThePlayerOutItNamesThatRival) {
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  game::Enemy& rival = Rival(1);
  ParkOthers(rival);
  // The player stands at z = -9 and looks along positive z, so one unit less puts the rival at z =
  // -10 with the player right in front of it.
  PlaceRival(rival, kPlayerSpot.x, kPlayerSpot.z - 1.0f, 0.0f);  // behind the player, facing it
  Play();
  Frames(2);
  MatchView view = MatchView::Now();
  // A knock-out sets the state within two frames, unlike a loss at time-out, where the state stays
  // Play until the delayed call runs. State and panel therefore differ for about a second, and a
  // reader of the view has to choose the one it means.
  EXPECT_EQ(view.state, GameState::Lose);
  EXPECT_EQ(view.panel, PanelView::Play) << "the lose screen comes a second later";
  EXPECT_TRUE(view.player.knockedOut);
  EXPECT_EQ(view.knockedOutBy, rival.displayName);
  Seconds(1.1);
  view = MatchView::Now();
  EXPECT_EQ(view.panel, PanelView::Lose);
  EXPECT_EQ(view.knockedOutBy, rival.displayName);
}

// What a host reads every frame: through the start screen, play, a knock-out and the lose
// screen that follows it a second later, the glance agrees with the whole view.
TEST_F(MatchViewTest, AGlanceSeesTheStateThePanelAndTheLevelTheWholeViewSees) {
  platform::Settings(data_.str()).SetInt("level", 4);
  // Takes both views with no frame between them, so a difference cannot come from the match moving
  // on. The glance is returned so that the caller can also check it against a known value; two
  // views could agree and both be wrong.
  const auto expectSame = [](const char* moment) {
    const MatchView whole = MatchView::Now(), glance = MatchView::Glance();
    EXPECT_TRUE(glance.live) << moment;
    EXPECT_EQ(glance.state, whole.state) << moment;
    EXPECT_EQ(glance.panel, whole.panel) << moment;
    EXPECT_EQ(glance.level, whole.level) << moment;
    return glance;
  };
  StartHeld();
  EXPECT_EQ(expectSame("start").state, GameState::Start);
  HoldPlayer(kPlayerSpot, 0.0f);
  game::Enemy& rival = Rival(1);
  ParkOthers(rival);
  PlaceRival(rival, kPlayerSpot.x, kPlayerSpot.z - 1.0f, 0.0f);
  Play();
  EXPECT_EQ(expectSame("play").level, 4);
  Frames(2);
  // The moment when the state is already Lose and the panel still Play, so a glance that worked
  // out one from the other would fail here.
  EXPECT_EQ(expectSame("knocked out").panel, PanelView::Play);
  Seconds(1.1);
  EXPECT_EQ(expectSame("lose screen").panel, PanelView::Lose);
}

TEST_F(MatchViewTest, ARivalThePlayerKnockedOutLiesThereUntilItIsRemoved) {
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  game::Enemy& rival = Rival(0);
  PlaceRival(rival, kPlayerSpot.x, kPlayerSpot.z + 1.0f, 0.0f);  // ahead of the player, facing away
  // Copied now, because the rival is removed later in the test and its own name can't be read
  // after that.
  const std::string name = rival.displayName;
  const std::size_t spawned = MatchView::Now().rivals.size();
  Play();
  Frames(2);
  MatchView view = MatchView::Now();
  // Being knocked out does not take a rival off the list; it stays at its index, marked as knocked
  // out.
  ASSERT_EQ(view.rivals.size(), spawned);
  EXPECT_TRUE(view.rivals[0].knockedOut);
  EXPECT_EQ(view.rivals[0].name, name);
  EXPECT_FALSE(view.player.knockedOut);
  EXPECT_TRUE(view.knockedOutBy.empty()) << "the player knocked out, not knocked out";

  // Its brush flung out of every camera's view, the fallen rival is removed.
  rival.brush->transform().SetPosition({80.0f, 1.0f, 80.0f});
  Frames(2);
  view = MatchView::Now();
  ASSERT_EQ(view.rivals.size(), spawned - 1);
  for (const game::PainterView& r : view.rivals) EXPECT_NE(r.name, name);
}

TEST_F(MatchViewTest, ADivingPlayerIsShownDiving) {
  StartHeld();
  HoldPlayer(kPlayerSpot, 0.0f);
  Play();
  Frames(1);
  // Gives the player the front colour that starts a dive, so no floor has to be painted first. The
  // next frame acts on it.
  player().frontColor = game::GameManager::selectedLevel->playerfrontColor;
  Frames(1);
  ASSERT_TRUE(player().isDiving);
  EXPECT_TRUE(MatchView::Now().player.diving);
  EXPECT_FALSE(MatchView::Now().player.pushedBack);
}

TEST_F(MatchViewTest, APlayerThrownBackByADrumIsShownPushedBack) {
  StartHeld();
  Play();
  // A stride from the west drum's zone, running at it.
  Place(player().object(), {-7.3f, 0.0f, 0.0f}, -90.0f);
  // Waits for the push for up to 60 frames instead of naming a frame, so small changes in speed or
  // distance don't break the test. The player is not held here, because it has to run into the
  // drum by itself.
  ASSERT_TRUE(host().RunUntil([&] { return player().isPushed; }, 60));
  EXPECT_TRUE(MatchView::Now().player.pushedBack);
  ASSERT_TRUE(host().RunUntil([&] { return !player().isPushed; }, 300));
  EXPECT_FALSE(MatchView::Now().player.pushedBack);
}

}  // namespace
