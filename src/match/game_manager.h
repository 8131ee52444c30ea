#pragma once
// The match controller: picks the level from the stored level number, spawns and colours the
// rivals, starts the match on the first press, and switches to the result screen when the
// screens decide the outcome. Restart and Next load the scene again.
#include <vector>

#include "match/enemy_counter.h"
#include "match/level.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/render/color.h"

namespace platform {
class PaintableTexture;
class Renderer;
}  // namespace platform

namespace game {

class Enemy;
struct TraceEvent;

class GameManager : public platform::Component {
 public:
  GameManager();
  ~GameManager() override;

  /// The scene's match controller.
  static GameManager* Instance;
  /// The level being played; outlives a scene reload.
  static const Level* selectedLevel;

  /// All levels in play order: level number n plays levels[n - 1].
  std::vector<const Level*> levels;
  platform::PaintableTexture* paintableTexture = nullptr;
  platform::Object* camPoint = nullptr;
  platform::Renderer* fog = nullptr;
  int levelNumber = 1;
  /// A match lasts 45 s unless the scene says otherwise [seconds].
  static constexpr float kDefaultLevelTime = 45.0f;
  /// Length of the match countdown [seconds].
  float levelTime = kDefaultLevelTime;
  /// How long a rival's attack phase lasts [seconds].
  float attackTime = 0.0f;
  /// The pause after a rival's attack phase [seconds].
  float peaceTime = 0.0f;
  /// The spawned rivals still in the fight, in spawn order.
  std::vector<Enemy*> enemies;
  /// The latest standings of every painter, highest count first.
  std::vector<EnemyCounterRef> leaderBoard;
  std::vector<platform::Color32> fogColors;

  void OnCreate() override;
  void OnFrame() override;

  /// Every rival spawned in this scene whose object still exists, in spawn order.
  const std::vector<Enemy*>& spawned() const { return spawned_; }
  /// A rival's object is going away: it leaves `spawned`.
  void Forget(const Enemy& rival);

  void SetLevel();
  void LoadLevel();
  void Win();
  void Lose();
  void GetFrameRate();
  void Restart();
  void Next();

 private:
  void ReportLevelFinished(bool won);
  template <typename... Values>
  void SendReport(const TraceEvent& event, const char* report, const Values&... values);
  void TintFog();

  std::vector<Enemy*> spawned_;
};

}  // namespace game
