#include "match/game_manager.h"

#include <limits>
#include <string>

#include "match/trace_event.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/paint/paint_decal.h"
#include "platform/paint/paintable_texture.h"
#include "platform/render/renderer.h"
#include "platform/settings/settings.h"
#include "rivals/enemy.h"
#include "screens/ui_manager.h"

namespace game {

using platform::ToFloat;

GameManager* GameManager::Instance = nullptr;
const Level* GameManager::selectedLevel = nullptr;

namespace {
// Past the last level, play resumes at random from the ninth level on.
constexpr int kFirstReplayLevelIndex = 8;
// Below this many frames per second the floor is painted and measured at 512 x 512.
constexpr float kSlowFrameRate = 35.0f;
constexpr int kSlowFloorSize = 512;
}  // namespace

GameManager::GameManager() {
  PublishMethod("Win", [this] { Win(); });
  PublishMethod("Lose", [this] { Lose(); });
  PublishMethod("Restart", [this] { Restart(); });
  PublishMethod("Next", [this] { Next(); });
}

GameManager::~GameManager() {
  if (Instance == this) Instance = nullptr;
}

void GameManager::OnCreate() {
  Instance = this;
  levelNumber = engine().settings().GetInt("level", 1);
  trace::Emit(engine().trace(), trace::kScene, levelNumber);
  UIManager::Instance->levelText->SetText("Level " + std::to_string(levelNumber));
  SetLevel();
  LoadLevel();
  SendReport(trace::kLevelStarted, "level_started", std::to_string(levelNumber));
  TintFog();
}

void GameManager::SetLevel() {
  // Only Next ever writes the number, upward; a stored number below 1 was not ours.
  int i = levelNumber > 0 ? levelNumber - 1 : 0;
  const int count = static_cast<int>(levels.size());
  if (i >= count) i = engine().random().Range(kFirstReplayLevelIndex, count);
  // Fewer than nine levels leave the replay range empty: the last level is played again.
  if (i >= count) i = count - 1;
  selectedLevel = levels[static_cast<std::size_t>(i)];
  if (selectedLevel->peaceTime) peaceTime = *selectedLevel->peaceTime;
}

void GameManager::LoadLevel() {
  const Level& level = *selectedLevel;
  UIManager& ui = *UIManager::Instance;
  ui.playerSliderColor->SetColor(ToFloat(level.mainColor));
  ui.playerSliderText->SetText(level.playerName + " 0%");
  for (std::size_t i = 0; i < level.enemies.size(); ++i) {
    platform::Object& copy = engine().Instantiate(*level.enemies[i]);
    Enemy& rival = *copy.GetComponent<Enemy>();
    rival.paint->SetColor(ToFloat(level.enemyColors[i]));
    rival.brushRenderer->material().color = ToFloat(level.enemyColors[i]);
    enemies.push_back(&rival);
    spawned_.push_back(&rival);
    rival.displayName = level.names[i];
    rival.displayColor = level.enemyColors[i];
    trace::Emit(engine().trace(), trace::kSpawn, level.names[i]);
    if (i < UIManager::kRivalBars) {
      ui.slidersColors[i]->SetColor(ToFloat(level.enemyColors[i]));
      ui.slidersText[i]->SetText(level.names[i] + " 0%");
    }
  }
}

void GameManager::Forget(const Enemy& rival) { std::erase(spawned_, &rival); }

void GameManager::TintFog() {
  if (fogColors.empty()) return;
  const int index = engine().random().Range(0, static_cast<int>(fogColors.size()));
  fog->material().color = ToFloat(fogColors[static_cast<std::size_t>(index)]);
}

void GameManager::OnFrame() {
  if (UIManager::Instance->gameState() == GameState::Start && engine().input().WentDown())
    UIManager::Instance->SetPanel(GameState::Play);
}

void GameManager::Win() {
  UIManager::Instance->SetPanel(GameState::Win);
  ReportLevelFinished(true);
}

void GameManager::Lose() {
  UIManager::Instance->SetPanel(GameState::Lose);
  ReportLevelFinished(false);
}

void GameManager::ReportLevelFinished(bool won) {
  SendReport(trace::kLevelFinished, "level_finished", won, won ? 1.0 : 0.0, std::to_string(levelNumber));
}

// The report goes to analytics and, with the same fields, to the trace.
template <typename... Values>
void GameManager::SendReport(const TraceEvent& event, const char* report, const Values&... values) {
  const platform::TraceFields line = trace::Fields(event, report, values...);
  platform::TraceFields fields = line;
  fields.erase("report");
  engine().analytics().Send(report, fields);
  engine().trace().Emit(event.name, line);
}

void GameManager::GetFrameRate() {
  const float rate = 1.0f / engine().frameDelta();
  if (rate < kSlowFrameRate) paintableTexture->SetSize(kSlowFloorSize, kSlowFloorSize);
}

void GameManager::Restart() { engine().LoadScene(0); }

void GameManager::Next() {
  // The number stops at the largest the game can count; past the last level every number
  // plays the same way.
  if (levelNumber < std::numeric_limits<int>::max()) levelNumber += 1;
  engine().settings().SetInt("level", levelNumber);
  engine().LoadScene(0);
}

}  // namespace game
