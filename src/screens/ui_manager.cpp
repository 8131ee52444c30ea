/*
 * Drives the match screens from start to result. SetPanel shows the panel of a state and, for
 * play, also starts the painting, the sprays and the floor count. On each frame the clock is
 * lowered first and the end is decided second; the decision is made once and reaches GameManager
 * by name after a short delay. The first result screen builds its board from GameManager's
 * leaderBoard, PixelCounter's length and the selected level, so these must be in place by then.
 */
#include "screens/ui_manager.h"

#include <cmath>
#include <cstdio>

#include "match/game_manager.h"
#include "match/trace_event.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/fx/particle_system.h"
#include "platform/paint/paintable_texture.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "screens/share_text.h"
#include "screens/slider_counter.h"
#include "territory/pixel_counter.h"

namespace game {

using platform::Object;
using platform::ToFloat;
using platform::Vec3;

UIManager* UIManager::Instance = nullptr;

namespace {
// Decisions are carried out a moment later, so the last stroke of the match is seen.
constexpr float kDecisionDelay = 0.7f;
const Vec3 kRowScale{1.25f, 1.3f, 1.25f};
const Vec3 kPlayerRowScale{1.35f, 1.4f, 1.25f};

void StartSpray(platform::ParticleSystem* spray) {
  spray->object().SetActive(true);
  spray->Play();
}

// A float as the trace shows it: 1.3f reads 1.3, not 1.2999999523162842.
double Tidy(float v) { return platform::TraceRound(static_cast<double>(v), 6); }

// Whole seconds, rounded to the nearest, at least two digits. A time a hair below zero shows
// as 00: the clock never reads negative to the player.
std::string CountdownText(float seconds) {
  // lround takes halves away from zero: 2.5 shows as 03, while 0.4 already shows 00 with time
  // still left.
  long whole = std::lround(seconds);
  if (whole < 0) whole = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld", whole);
  return buffer;
}
}  // namespace

UIManager::UIManager() = default;

UIManager::~UIManager() {
  if (Instance == this) Instance = nullptr;
}

void UIManager::SetGameState(GameState state) {
  // gameState_ begins as Start, so the first write of Start is no change; stateTraced_ makes sure
  // it is traced all the same.
  const bool changed = state != gameState_ || !stateTraced_;
  gameState_ = state;
  stateTraced_ = true;
  if (changed) trace::Emit(engine().trace(), trace::kState, GameStateName(state));
}

void UIManager::OnCreate() {
  Instance = this;
  SetPanel(GameState::Start);
}

void UIManager::OnFirstEnable() { time = GameManager::Instance->levelTime; }

void UIManager::OnFrame() {
  // Counting before deciding lets the frame that brings the clock to zero also settle the match.
  CountDown();
  DecideEnd();
}

// --- Panels ------------------------------------------------------------------------------

void UIManager::ShowPanel(Object* panel, std::string_view traceName) {
  panel->SetActive(true);
  trace::Emit(engine().trace(), trace::kPanel, traceName);
}

void UIManager::SetPanel(GameState state) {
  startPanel->SetActive(false);
  playPanel->SetActive(false);
  winPanel->SetActive(false);
  losePanel->SetActive(false);
  switch (state) {
    case GameState::Start:
      ShowPanel(startPanel, trace::kStartPanel);
      break;
    case GameState::Play:
      StartPlay();
      break;
    case GameState::Win:
      ShowResult(winPanel, *winLeaderBoard, trace::kWinPanel, false);
      break;
    case GameState::Lose:
      ShowResult(losePanel, *loseLeaderBoard, trace::kLosePanel, hideLoseLeaderBoard);
      break;
  }
  // Written last: the panel is traced before the state, and StartPlay still runs with the former
  // state in gameState_.
  SetGameState(state);
}

// A result screen, with its board built the first time either result screen shows.
void UIManager::ShowResult(Object* panel, Object& board, std::string_view name, bool playerOnly) {
  ShowPanel(panel, name);
  // Both result screens share this flag, so a second one shows its panel without adding rows or
  // tracing a board.
  if (boardBuilt_) return;
  boardBuilt_ = true;
  if (playerOnly)
    BuildSingleRow(board);
  else
    BuildFullBoard(board);
  TraceBoard(name, board);
}

void UIManager::StartPlay() {
  ShowPanel(playPanel, trace::kPlayPanel);
  GameManager& match = *GameManager::Instance;
  match.paintableTexture->SetEnabled(true);
  Player& player = *Player::Instance;
  player.animator->SetBool("Run", true);
  StartSpray(player.leftSplash);
  StartSpray(player.rightSplash);
  for (Enemy* rival : match.enemies) {
    StartSpray(rival->leftSplash);
    StartSpray(rival->rightSplash);
  }
  match.GetFrameRate();
  engine().StartRoutine(*this, PixelCounter::Instance->Count());
}

// --- Countdown and the end of the match ---------------------------------------------------

void UIManager::CountDown() {
  // Once at or below zero the clock is neither lowered nor redrawn. The last step may leave it
  // slightly negative, which CountdownText shows as 00.
  if (time <= 0.0f) return;
  // The start screen shows the whole match ahead: the clock runs from the press that starts
  // play, and on through the result screens.
  if (gameState_ != GameState::Start) time -= engine().frameDelta();
  timeText->SetText(CountdownText(time));
}

void UIManager::DecideEnd() {
  if (decided_) return;
  const GameManager& match = *GameManager::Instance;
  // Time runs out only in play: after a knock-out has written Lose directly, the clock reaching
  // zero decides nothing here.
  const bool timeOut = gameState_ == GameState::Play && time <= 0.0f;
  // Out of time before the floor was first measured: the first measurement will settle it.
  if (timeOut && match.leaderBoard.empty()) return;
  // The order of the tests matters. A player in front at time out wins; an empty rival list wins
  // with or without time out, even for a player not in front; what is left at time out is a loss.
  // The return above guarantees that front() has an entry whenever timeOut holds.
  const char* decision = nullptr;
  if (timeOut && match.leaderBoard.front()->name == GameManager::selectedLevel->playerName)
    decision = "Win";
  else if (match.enemies.empty())
    decision = "Win";
  else if (timeOut)
    decision = "Lose";
  if (!decision) return;
  // Set at once, since OnFrame keeps running through the delay and could otherwise schedule the
  // end again.
  decided_ = true;
  engine().CallLater(*GameManager::Instance, decision, kDecisionDelay);
}

// --- Standings bars and result boards -----------------------------------------------------

void UIManager::UpdateScore(const std::string& playerText, const std::string& firstRivalScoreText,
                            const std::string& secondRivalScoreText,
                            const std::string& thirdRivalScoreText,
                            platform::Color32 firstRivalColor, platform::Color32 secondRivalColor,
                            platform::Color32 thirdRivalColor) {
  // slidersText and slidersColors must hold at least three entries each, as the indexing below is
  // unchecked.
  playerSliderText->SetText(playerText);
  slidersText[0]->SetText(firstRivalScoreText);
  slidersText[1]->SetText(secondRivalScoreText);
  slidersText[2]->SetText(thirdRivalScoreText);
  slidersColors[0]->SetColor(ToFloat(firstRivalColor));
  slidersColors[1]->SetColor(ToFloat(secondRivalColor));
  slidersColors[2]->SetColor(ToFloat(thirdRivalColor));
}

Object& UIManager::AddRow(Object& board) {
  Object& row = engine().Instantiate(*sliderPrefab);
  row.SetParent(&board, true);
  row.transform().localScale = kRowScale;
  return row;
}

// Rows follow the order of leaderBoard, and the place is the index plus one. A front entry named
// Ann with 125 of 1000 pixels reads "1 -  Ann 12.5%".
void UIManager::BuildFullBoard(Object& board) {
  const GameManager& match = *GameManager::Instance;
  const int length = PixelCounter::Instance->length;
  for (std::size_t k = 0; k < match.leaderBoard.size(); ++k) {
    const EnemyCounter& entry = *match.leaderBoard[k];
    Object& row = AddRow(board);
    SliderCounter& slider = *row.GetComponent<SliderCounter>();
    slider.text->SetText(std::to_string(k + 1) + " -  " + ScoreText(entry.name, entry.count, length));
    slider.image->SetColor(ToFloat(entry.color));
    if (entry.name == GameManager::selectedLevel->playerName)
      row.transform().localScale = kPlayerRowScale;
  }
}

// Shows the player's row alone, without a place number and at the common row scale.
void UIManager::BuildSingleRow(Object& board) {
  const GameManager& match = *GameManager::Instance;
  const Level& level = *GameManager::selectedLevel;
  const int length = PixelCounter::Instance->length;
  Object& row = AddRow(board);
  SliderCounter& slider = *row.GetComponent<SliderCounter>();
  const EnemyCounter* entry = nullptr;
  for (const EnemyCounterRef& e : match.leaderBoard)
    if (e->name == level.playerName) {
      // A borrowed pointer: leaderBoard's ref keeps the entry, and it is used only within this
      // call.
      entry = e.get();
      break;
    }
  slider.text->align = platform::TextAlign::Center;
  if (entry) {
    slider.text->SetText(ScoreText(entry->name, entry->count, length));
    slider.image->SetColor(ToFloat(entry->color));
  } else {
    // Knocked out before the floor was first measured: nothing painted has been counted yet.
    slider.text->SetText(level.playerName + " 0%");
    slider.image->SetColor(ToFloat(level.mainColor));
  }
}

// Reads text, scale and colour back from the row widgets, not from the standings, so it must run
// after the board is built.
void UIManager::TraceBoard(std::string_view board, const Object& parent) {
  platform::TraceFields rows = platform::TraceFields::array();
  for (const Object* row : parent.children()) {
    const SliderCounter* slider = row->GetComponent<SliderCounter>();
    if (!slider) continue;
    const Vec3 s = row->transform().localScale;
    const platform::Color32 c = platform::ToColor32(slider->image->color());
    rows.push_back({{"text", slider->text->text()},
                    {"scale", {Tidy(s.x), Tidy(s.y), Tidy(s.z)}},
                    {"rgba", {c.r, c.g, c.b, c.a}},
                    {"align", slider->text->align == platform::TextAlign::Center ? "center" : "default"}});
  }
  trace::Emit(engine().trace(), trace::kBoard, board, rows);
}

}  // namespace game
