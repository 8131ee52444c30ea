/*
 * Copies the game's current match view into a plain struct for one frame. Take stops early, with
 * only the appearance set, when no scene has loaded or the view is not live; otherwise it fills in
 * the screen and widgets, then the painters, then the bars. Painter colours pass through the
 * palette of the chosen colour mode, while bars are matched to standings by the game's own
 * colours. Widgets and bodies are held as plain pointers, which the snapshot does not own.
 */
#include "look/match_snapshot.h"

#include <algorithm>

#include "look/painter_palette.h"
#include "match/match_view.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"

namespace presentation {

using platform::Vec3;

namespace {

// Compares in 8-bit steps, as the standings store colours, and ignores alpha, so a translucent bar
// still matches.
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
  return MatchSnapshot::Screen::None;
}

PainterLook LookOf(const game::PainterView& view, bool player, const PainterPalette& palette) {
  PainterLook look;
  look.name = view.name;
  look.color = platform::ToFloat(palette.Display(view.color));
  look.body = view.body;
  look.player = player;
  look.diving = view.diving;
  look.knockedOut = view.knockedOut;
  if (view.body) {
    // The feet are put at height 0 under the middle of the bounds, whatever the body's pose, and
    // the head at their top.
    const platform::Bounds b = view.body->WorldBounds();
    look.feet = Vec3(b.center.x, 0.0f, b.center.z);
    look.head = Vec3(b.center.x, b.max().y, b.center.z);
  } else {
    look.feet = Vec3(view.position.x, 0.0f, view.position.z);
    look.head = view.position + Vec3(0.0f, 1.6f, 0.0f);
  }
  return look;
}

// The bodies drawn in the painters' colours: the player's, and each rival's model, in the
// order the match view lists the rivals (spawn order).
void TakePainters(const game::MatchView& view, MatchSnapshot& s, const PainterPalette& palette) {
  // Must come first: MatchSnapshot::player() looks only at painters[0].
  s.painters.push_back(LookOf(view.player, true, palette));
  s.playerPaint = platform::ToFloat(palette.Display(view.playerMapColor));
  s.brushOnFloor = view.state == game::GameState::Play && !view.player.knockedOut && !view.player.diving &&
                   !view.player.pushedBack;
  for (const game::PainterView& rival : view.rivals) s.painters.push_back(LookOf(rival, false, palette));
}

void TakeBars(const game::MatchView& view, MatchSnapshot& s) {
  for (const game::StandingView& entry : view.standings) s.leaderShare = std::max(s.leaderShare, entry.share);
  BarLook own;
  own.image = view.widgets.playerBar;
  // Rank is the position in the list, so it relies on the leader standing first: index 2 gives
  // rank 3. Without an entry for the player, share and rank stay 0.
  for (std::size_t k = 0; k < view.standings.size(); ++k)
    if (view.standings[k].isPlayer) {
      own.share = view.standings[k].share;
      own.rank = static_cast<int>(k) + 1;
      break;
    }
  // Added even without a standing, so the first bar is always the player's.
  s.bars.push_back(own);
  // A rival bar shows whoever holds its place; its colour says who that is.
  for (const platform::Image* image : view.widgets.rivalBars) {
    BarLook bar;
    bar.image = image;
    // A bar whose colour matches no rival keeps a share of 0.
    for (const game::StandingView& entry : view.standings)
      if (!entry.isPlayer && Same(image->color(), entry.color)) bar.share = entry.share;
    s.bars.push_back(bar);
  }
}

}  // namespace

MatchSnapshot MatchSnapshot::Take(const platform::Engine& engine, const Appearance& appearance) {
  MatchSnapshot s;
  s.appearance = appearance;
  const game::MatchView view = game::MatchView::Now();
  if (engine.sceneLoads() == 0 || !view.live) return s;
  s.screen = ScreenOf(view.state);
  s.timeLeft = view.timeLeft;
  s.knockedOutBy = view.knockedOutBy;
  // The widgets the window draws with more than their own looks.
  s.timer = view.widgets.timer;
  s.startPanel = view.widgets.startPanel;
  s.startHint = view.widgets.startHint;
  // With any other panel value both result pointers stay null.
  if (view.panel == game::PanelView::Win) {
    s.resultPanel = view.widgets.winPanel;
    s.resultBoard = view.widgets.winBoard;
  } else if (view.panel == game::PanelView::Lose) {
    s.resultPanel = view.widgets.losePanel;
    s.resultBoard = view.widgets.loseBoard;
  }
  TakePainters(view, s, PainterPalette::Of(appearance.colors));
  TakeBars(view, s);
  return s;
}

}  // namespace presentation
