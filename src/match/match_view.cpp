/*
 * Gathers the running match from the global match controller, the screens, the player and the
 * selected level into one plain value. Glance leaves `live` false if one of those four is absent;
 * Now builds on Glance and stops there too, which is why it can dereference the same four pointers
 * without checking again. Names, colours and numbers are copied, but bodies, widgets and the floor
 * remain pointers into the scene, so a view must not be used once that scene's objects are gone.
 */
#include "match/match_view.h"

#include "match/game_manager.h"
#include "match/object_names.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/render/renderer.h"
#include "platform/ui/text.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "screens/ui_manager.h"
#include "territory/pixel_counter.h"

namespace game {

namespace {

PanelView ShownPanel(const UIManager& screens) {
  const std::pair<const platform::Object*, PanelView> panels[] = {
      {screens.startPanel, PanelView::Start},
      {screens.playPanel, PanelView::Play},
      {screens.winPanel, PanelView::Win},
      {screens.losePanel, PanelView::Lose}};
  // The array order decides: if the start and play panels were both active, Start would be
  // reported. A null panel is skipped.
  for (const auto& [panel, view] : panels)
    if (panel && panel->activeSelf()) return view;
  return PanelView::None;
}

PainterView Painter(const platform::Object& body, const std::string& name, platform::Color32 color,
                    float speed, bool knockedOut) {
  const platform::Transform& t = body.transform();
  return {.name = name, .color = color, .position = t.Position(), .forward = t.Forward(),
          .speed = speed, .knockedOut = knockedOut};
}

PainterView ViewOf(const Player& player, const Level& level) {
  PainterView v = Painter(player.object(), level.playerName, level.mainColor, player.speed, player.isDead);
  v.diving = player.isDiving;
  v.pushedBack = player.isPushed;
  v.body = player.renderer;
  return v;
}

PainterView ViewOf(const Enemy& rival) {
  // The speed comes from the agent's settings, not its motion, so a rival standing still reports
  // the same figure as a running one.
  PainterView v = Painter(rival.object(), rival.displayName, rival.displayColor, rival.agent->settings().speed,
                          rival.isDead);
  if (const platform::Object* model = rival.object().FindChild(names::kModel))
    v.body = model->GetComponent<platform::Renderer>();
  return v;
}

WidgetsView WidgetsOf(const UIManager& screens) {
  WidgetsView w;
  w.playerBar = screens.playerSliderColor;
  w.rivalBars.assign(screens.slidersColors.begin(), screens.slidersColors.end());
  w.timer = screens.timeText;
  w.startPanel = screens.startPanel;
  if (const platform::Object* hint = screens.startPanel ? screens.startPanel->FindChild(names::kHint) : nullptr)
    w.startHint = hint->GetComponent<platform::Text>();
  w.winPanel = screens.winPanel;
  w.winBoard = screens.winLeaderBoard;
  w.losePanel = screens.losePanel;
  w.loseBoard = screens.loseLeaderBoard;
  return w;
}

std::vector<StandingView> Standings(const GameManager& match, const Level& level) {
  std::vector<StandingView> out;
  const PixelCounter* counter = PixelCounter::Instance;
  // Without a counter, or with a length of 0, each share becomes 0 instead of a division by zero.
  // Otherwise a count of 50 in a length of 200 gives 25 percent.
  const int length = counter ? counter->length : 0;
  for (const EnemyCounterRef& entry : match.leaderBoard) {
    StandingView s;
    s.name = entry->name;
    s.color = entry->color;
    s.share = length > 0 ? entry->count * 100.0f / static_cast<float>(length) : 0.0f;
    // A standings entry holds no link to its painter, so the name alone tells which row is the
    // player's.
    s.isPlayer = entry->name == level.playerName;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

MatchView MatchView::Glance() {
  MatchView view;
  const GameManager* match = GameManager::Instance;
  const UIManager* screens = UIManager::Instance;
  if (!match || !screens || !Player::Instance || !GameManager::selectedLevel) return view;
  view.live = true;
  view.state = screens->gameState();
  view.panel = ShownPanel(*screens);
  view.level = match->levelNumber;
  return view;
}

MatchView MatchView::Now() {
  MatchView view = Glance();
  if (!view.live) return view;
  const GameManager* match = GameManager::Instance;
  const UIManager* screens = UIManager::Instance;
  const Player* player = Player::Instance;
  const Level* level = GameManager::selectedLevel;
  view.timeLeft = screens->time > 0.0f ? screens->time : 0.0f;
  view.player = ViewOf(*player, *level);
  view.playerTurnRate = player->rotationSpeed;
  view.playerMapColor = level->mainMapColor;
  // Taken from `spawned()` and not `enemies`, which holds just the rivals still in the fight; the
  // fallen ones must appear here too.
  for (const Enemy* rival : match->spawned()) view.rivals.push_back(ViewOf(*rival));
  view.standings = Standings(*match, *level);
  view.knockedOutBy = player->knockedOutBy();
  view.floor = match->paintableTexture;
  view.widgets = WidgetsOf(*screens);
  return view;
}

}  // namespace game
