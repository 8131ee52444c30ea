#pragma once
// Measures the floor every two seconds of a match: reads the painted texture back, attributes
// each pixel to a painter by map colour, orders the standings and publishes them.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "match/enemy_counter.h"
#include "match/level.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/render/color.h"

namespace platform {
class Renderer;
class RenderTexture;
class Texture2D;
}  // namespace platform

namespace game {

class PixelCounter : public platform::Component {
 public:
  PixelCounter();
  ~PixelCounter() override;

  /// The scene's counter.
  static PixelCounter* Instance;

  /// The floor's renderer.
  platform::Renderer* renderer = nullptr;
  platform::RenderTexture* renderTexture = nullptr;
  int textureWidth = 256;
  int textureHeight = 256;
  std::unique_ptr<platform::Texture2D> readbackTexture;
  /// The read-back's texels, as the last cycle loaded them: a view of readbackTexture, not a
  /// second copy of the floor.
  std::span<const platform::Color32> colors;
  std::vector<EnemyCounterRef> rivalCounters;
  float playerCount = 0.0f;
  const Level* currentLevel = nullptr;
  /// Pixels read back per cycle; 0 until the first cycle.
  int length = 0;
  int rivalCount = 0;
  std::string playerScoreText, firstRivalScoreText, secondRivalScoreText, thirdRivalScoreText;

  void OnCreate() override;
  void OnFirstEnable() override;

  /// One measuring cycle: waits 2 s of game time, then measures and publishes.
  platform::Routine Count();

 private:
  bool FindRenderTexture();
  void ReadBack();
  void LoadPixels();
  void UpdateCounter();
  void ClassifyPixels();
  void PublishStandings();
  void OrderRivals();
  void WriteScoreTexts();
  void ShowScores() const;
  void BuildLeaderBoard() const;
  void TraceStandings() const;
};

}  // namespace game
