#include "territory/pixel_counter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "match/game_manager.h"
#include "match/trace_event.h"
#include "platform/core/engine.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"
#include "screens/share_text.h"
#include "screens/ui_manager.h"
#include "territory/paint_classifier.h"

namespace game {

using platform::Color32;

PixelCounter* PixelCounter::Instance = nullptr;

namespace {
// The floor is measured every two seconds of play: often enough for the bars to feel live,
// rarely enough that copying and classifying a whole floor costs nothing noticeable.
constexpr float kCyclePeriod = 2.0f;

// Highest count first; equal counts keep their order, which is what lets the previous cycle's
// order break ties and puts a rival tied with the player above the player.
void SortByCount(std::vector<EnemyCounterRef>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const EnemyCounterRef& a, const EnemyCounterRef& b) { return a->count > b->count; });
}
}  // namespace

PixelCounter::PixelCounter() { PublishRoutine("Count", [this] { return Count(); }); }

PixelCounter::~PixelCounter() {
  if (Instance == this) Instance = nullptr;
}

void PixelCounter::OnCreate() { Instance = this; }

void PixelCounter::OnFirstEnable() {
  currentLevel = GameManager::selectedLevel;
  const Level& level = *currentLevel;
  for (std::size_t i = 0; i < level.enemies.size(); ++i) {
    auto entry = std::make_shared<EnemyCounter>();
    entry->name = level.names[i];
    entry->color = level.enemyColors[i];
    entry->mapColor = level.enemyMapColors[i];
    rivalCounters.push_back(std::move(entry));
  }
  rivalCount = static_cast<int>(rivalCounters.size());
}

platform::Routine PixelCounter::Count() {
  co_await platform::WaitSeconds{kCyclePeriod};
  // A floor that shows no painted texture yet has nothing to measure; the bars and the
  // standings keep what they show until a later cycle finds it.
  if (FindRenderTexture()) {
    ReadBack();
    LoadPixels();
    UpdateCounter();
  }
  if (UIManager::Instance->gameState() == GameState::Play) engine().StartRoutine(*this, "Count");
}

// --- The floor read-back ------------------------------------------------------------------

bool PixelCounter::FindRenderTexture() {
  // The painted floor stays the floor material's main texture for the whole match; if the
  // material no longer holds the one taken, that texture is gone and must not be read.
  if (renderTexture && renderer->material().mainTexture == renderTexture) return true;
  renderTexture = dynamic_cast<platform::RenderTexture*>(renderer->material().mainTexture);
  if (!renderTexture) return false;
  textureWidth = renderTexture->width();
  textureHeight = renderTexture->height();
  readbackTexture = std::make_unique<platform::Texture2D>(textureWidth, textureHeight);
  return true;
}

void PixelCounter::ReadBack() {
  platform::RenderWorld& render = engine().render();
  render.SetActiveTarget(renderTexture);
  readbackTexture->ReadPixels(render, {0, 0, textureWidth, textureHeight}, 0, 0);
  readbackTexture->Apply();
  render.SetActiveTarget(nullptr);
}

void PixelCounter::LoadPixels() {
  colors = readbackTexture->GetPixels32();
  if (length == 0) length = static_cast<int>(colors.size());
}

void PixelCounter::UpdateCounter() {
  ClassifyPixels();
  PublishStandings();
}

// --- Attribution ----------------------------------------------------------------------------

void PixelCounter::ClassifyPixels() {
  playerCount = 0.0f;
  for (std::size_t k = 0; k < static_cast<std::size_t>(rivalCount); ++k) rivalCounters[k]->count = 0.0f;

  // Rivals are examined in the standings order of the previous cycle, so of two rivals whose
  // paint reads back alike the one ahead keeps those pixels.
  const std::size_t examined = std::min(rivalCounters.size(), kCountedRivalPositions);
  std::vector<Color32> rivalMaps(examined);
  for (std::size_t k = 0; k < examined; ++k) rivalMaps[k] = rivalCounters[k]->mapColor;

  const std::size_t pixels = std::min(colors.size(), static_cast<std::size_t>(length));
  const PaintTally tally =
      ClassifyPaint(colors.first(pixels), currentLevel->mainMapColor, rivalMaps);
  playerCount = tally.player;
  for (std::size_t k = 0; k < examined; ++k) rivalCounters[k]->count = tally.rivals[k];
}

// --- The standings --------------------------------------------------------------------------

void PixelCounter::PublishStandings() {
  OrderRivals();
  WriteScoreTexts();
  ShowScores();
  BuildLeaderBoard();
  TraceStandings();
}

void PixelCounter::OrderRivals() { SortByCount(rivalCounters); }

void PixelCounter::WriteScoreTexts() {
  playerScoreText = ScoreText(GameManager::selectedLevel->playerName, playerCount, length);
  std::string* rivalTexts[UIManager::kRivalBars] = {&firstRivalScoreText, &secondRivalScoreText, &thirdRivalScoreText};
  for (std::size_t k = 0; k < UIManager::kRivalBars; ++k) {
    // A level with fewer rivals than bars leaves the spare bars without a name.
    *rivalTexts[k] = k < rivalCounters.size()
                         ? ScoreText(rivalCounters[k]->name, rivalCounters[k]->count, length)
                         : std::string();
  }
}

void PixelCounter::ShowScores() const {
  UIManager& screens = *UIManager::Instance;
  Color32 barColors[UIManager::kRivalBars];
  for (std::size_t k = 0; k < UIManager::kRivalBars; ++k) {
    // A bar with no rival in its place keeps its tint.
    barColors[k] = k < rivalCounters.size() ? rivalCounters[k]->color
                                            : platform::ToColor32(screens.slidersColors[k]->color());
  }
  screens.UpdateScore(playerScoreText, firstRivalScoreText, secondRivalScoreText, thirdRivalScoreText,
                      barColors[0], barColors[1], barColors[2]);
}

void PixelCounter::BuildLeaderBoard() const {
  std::vector<EnemyCounterRef> board(rivalCounters.begin(), rivalCounters.begin() + rivalCount);
  auto player = std::make_shared<EnemyCounter>();
  player->count = playerCount;
  player->name = GameManager::selectedLevel->playerName;
  player->color = currentLevel->mainColor;
  player->mapColor = currentLevel->mainMapColor;
  // Appended after every rival: a rival with the player's count ranks above the player.
  board.push_back(std::move(player));
  SortByCount(board);
  GameManager::Instance->leaderBoard = std::move(board);
}

void PixelCounter::TraceStandings() const {
  platform::Trace& out = engine().trace();
  if (!out.enabled()) return;
  platform::TraceFields entries = platform::TraceFields::array();
  for (const EnemyCounterRef& e : GameManager::Instance->leaderBoard)
    entries.push_back({{"name", e->name}, {"count", static_cast<std::int64_t>(e->count)}});
  trace::Emit(out, trace::kStandings, length, entries);
}

}  // namespace game
