/*
 * Take reads the running match, through the game's Instance pointers and the engine's component
 * list, into one MatchSnapshot of the current screen, the painters and the score bars. It fills
 * the screen first, because TakePainters uses it to decide whether the player's brush is on the
 * floor. The snapshot refers to live panels, images and renderers and does not own them, so it
 * should be used only while that scene exists.
 */
#include "hosts/play/match_snapshot.h"

#include <algorithm>

#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/paint/paint_decal.h"
#include "platform/render/renderer.h"
#include "platform/ui/text.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "screens/ui_manager.h"
#include "territory/pixel_counter.h"

namespace hosts {

using platform::Vec3;

namespace {

// A painter's head, and the floor under its feet, from its body's world box.
void Place(PainterLook& look, const platform::Object& root, const platform::Renderer* body) {
  const Vec3 at = root.transform().Position();
  // The feet are put at y = 0 whatever the body's height, so the floor is taken to lie there.
  // Without a body the head is assumed to be 1.6 above the root.
  if (body) {
    const platform::Bounds b = body->WorldBounds();
    look.feet = Vec3(b.center.x, 0.0f, b.center.z);
    look.head = Vec3(b.center.x, b.max().y, b.center.z);
  } else {
    look.feet = Vec3(at.x, 0.0f, at.z);
    look.head = at + Vec3(0.0f, 1.6f, 0.0f);
  }
}

// Compares at 8 bits per channel, the coarser of the two forms, and ignores alpha.
bool Same(platform::ColorF a, platform::Color32 b) {
  const platform::Color32 c = platform::ToColor32(a);
  return c.r == b.r && c.g == b.g && c.b == b.b;
}

MatchSnapshot::Screen ScreenOf(game::GameState state) {
  switch (state) {
    case game::GameState::Start: return MatchSnapshot::Screen::Start;
    case game::GameState::Play: return MatchSnapshot::Screen::Play;
    case game::GameState::Win: return MatchSnapshot::Screen::Win;
    case game::GameState::Lose: return MatchSnapshot::Screen::Lose;
  }
  // Reached only by a value outside the four named states.
  return MatchSnapshot::Screen::None;
}

// Adds the player first, if there is one, then the rivals in the engine's component order. Without
// a selected level the player has an empty name and white colour.
void TakePainters(const platform::Engine& engine, MatchSnapshot& s) {
  if (const game::Player* p = game::Player::Instance) {
    PainterLook look;
    look.player = true;
    look.name = game::GameManager::selectedLevel ? game::GameManager::selectedLevel->playerName : "";
    look.color = platform::ToFloat(game::GameManager::selectedLevel ? game::GameManager::selectedLevel->mainColor
                                                                    : platform::Color32{255, 255, 255, 255});
    look.body = p->renderer;
    look.diving = p->isDiving;
    look.knockedOut = p->isDead;
    Place(look, p->object(), p->renderer);
    s.painters.push_back(look);
    s.brushOnFloor = s.screen == MatchSnapshot::Screen::Play && !p->isDead && !p->isDiving && !p->isPushed;
  }
  // Every rival still in the scene, the knocked-out ones too until they are removed.
  for (const platform::Component* c : engine.components()) {
    const auto* rival = dynamic_cast<const game::Enemy*>(c);
    if (!rival) continue;
    PainterLook look;
    look.name = rival->displayName;
    look.color = rival->paint ? rival->paint->color() : platform::ColorF{1, 1, 1, 1};
    // A rival without this child or its renderer gets a null body, and Place falls back to the
    // root's position.
    const platform::Object* model = rival->object().FindChild("model");
    look.body = model ? model->GetComponent<platform::Renderer>() : nullptr;
    look.knockedOut = rival->isDead;
    Place(look, rival->object(), look.body);
    s.painters.push_back(look);
  }
}

// Leaves the bars empty when there is no UI manager or match.
void TakeBars(MatchSnapshot& s) {
  const game::UIManager* screens = game::UIManager::Instance;
  const game::GameManager* match = game::GameManager::Instance;
  const game::PixelCounter* counter = game::PixelCounter::Instance;
  if (!screens || !match) return;
  // A count of 250 with length 1000 is a share of 25 percent. A missing counter or zero length
  // gives 0 for everyone and avoids the division.
  const float length = counter && counter->length > 0 ? static_cast<float>(counter->length) : 0.0f;
  auto share = [&](const game::EnemyCounter& e) { return length > 0.0f ? e.count * 100.0f / length : 0.0f; };
  for (const game::EnemyCounterRef& e : match->leaderBoard) s.leaderShare = std::max(s.leaderShare, share(*e));

  const std::string playerName = game::GameManager::selectedLevel ? game::GameManager::selectedLevel->playerName : "";
  BarLook own;
  own.image = screens->playerSliderColor;
  // The rank is the player's place on the board counted from 1, so index 2 gives rank 3; it relies
  // on the board's own order. A player not on the board still gets a bar, with the default share
  // and rank.
  for (std::size_t k = 0; k < match->leaderBoard.size(); ++k)
    if (match->leaderBoard[k]->name == playerName) {
      own.share = share(*match->leaderBoard[k]);
      own.rank = static_cast<int>(k) + 1;
      break;
    }
  s.bars.push_back(own);
  // A rival bar shows whoever holds its place; its colour says who that is.
  for (const platform::Image* image : screens->slidersColors) {
    // The holder is found by matching the bar's colour to a board entry other than the player's.
    // With no match the bar keeps its default share.
    BarLook bar;
    bar.image = image;
    for (const game::EnemyCounterRef& e : match->leaderBoard)
      if (e->name != playerName && Same(image->color(), e->color)) bar.share = share(*e);
    s.bars.push_back(bar);
  }
}

}  // namespace

// Returns a default snapshot until a scene has been loaded and its UI manager exists. The result
// fields are set only while the win or lose panel is active, and the win panel is asked first.
MatchSnapshot MatchSnapshot::Take(const platform::Engine& engine) {
  MatchSnapshot s;
  const game::UIManager* screens = game::UIManager::Instance;
  if (engine.sceneLoads() == 0 || !screens) return s;
  s.screen = ScreenOf(screens->gameState());
  s.timer = screens->timeText;
  s.timeLeft = screens->time;
  s.startPanel = screens->startPanel;
  if (const platform::Object* hint = screens->startPanel->FindChild("hint")) s.startHint = hint->GetComponent<platform::Text>();
  if (screens->winPanel->activeSelf()) {
    s.resultPanel = screens->winPanel;
    s.resultBoard = screens->winLeaderBoard;
  } else if (screens->losePanel->activeSelf()) {
    s.resultPanel = screens->losePanel;
    s.resultBoard = screens->loseLeaderBoard;
  }
  TakePainters(engine, s);
  TakeBars(s);
  return s;
}

}  // namespace hosts
