#pragma once
// The screens: the game state, the panel of each state, the match countdown and the decision
// that ends the match; the standings bars and the result boards.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/color.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "screens/game_state.h"

namespace game {

class SliderCounter;

class UIManager : public platform::Component {
 public:
  UIManager();
  ~UIManager() override;

  /// The scene's screens component.
  static UIManager* Instance;
  /// The HUD has three rival bars, for the rivals in standings places 1 to 3.
  static constexpr std::size_t kRivalBars = 3;

  platform::Object* startPanel = nullptr;
  platform::Object* playPanel = nullptr;
  platform::Object* winPanel = nullptr;
  platform::Object* losePanel = nullptr;
  platform::Text* playerSliderText = nullptr;
  platform::Text* levelText = nullptr;
  platform::Text* timeText = nullptr;
  platform::Image* playerSliderColor = nullptr;
  std::vector<platform::Text*> slidersText;
  std::vector<platform::Image*> slidersColors;
  /// The row template of the result boards (its root carries a SliderCounter).
  const platform::Template* sliderPrefab = nullptr;
  platform::Object* winLeaderBoard = nullptr;
  platform::Object* loseLeaderBoard = nullptr;
  /// Remaining match time [seconds]; it waits on the start screen for the press that starts play.
  float time = 0.0f;
  /// The lose screen shows only the player's own row (set by a rival's knock-out).
  bool hideLoseLeaderBoard = false;

  GameState gameState() const { return gameState_; }
  /// Writes the game state (SetPanel does; a rival's knock-out writes Lose directly).
  void SetGameState(GameState state);

  void OnCreate() override;
  void OnFirstEnable() override;
  void OnFrame() override;

  void SetPanel(GameState state);
  void UpdateScore(const std::string& playerText, const std::string& firstRivalScoreText,
                   const std::string& secondRivalScoreText, const std::string& thirdRivalScoreText,
                   platform::Color32 firstRivalColor, platform::Color32 secondRivalColor,
                   platform::Color32 thirdRivalColor);

  /// A result board has been built in this scene.
  bool boardBuilt() const { return boardBuilt_; }
  /// An end of match has been scheduled in this scene.
  bool decided() const { return decided_; }

 private:
  void ShowPanel(platform::Object* panel, std::string_view traceName);
  void ShowResult(platform::Object* panel, platform::Object& board, std::string_view name, bool playerOnly);
  void StartPlay();
  void CountDown();
  void DecideEnd();
  void BuildFullBoard(platform::Object& board);
  void BuildSingleRow(platform::Object& board);
  platform::Object& AddRow(platform::Object& board);
  void TraceBoard(std::string_view board, const platform::Object& parent);

  GameState gameState_ = GameState::Start;
  bool stateTraced_ = false;
  bool boardBuilt_ = false;
  bool decided_ = false;
};

}  // namespace game
