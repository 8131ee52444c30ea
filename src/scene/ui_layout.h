#pragma once
// The screens of the game scene: the start, play, win and lose panels with their texts, bars,
// boards and buttons, and the screens component that drives them.
namespace platform {
class Button;
class Engine;
}  // namespace platform

namespace game {
class GameManager;
class UIManager;
}  // namespace game

namespace scene {

struct Content;

struct UiLayout {
  game::UIManager* screens = nullptr;
  platform::Button* next = nullptr;
  platform::Button* replay = nullptr;   // win screen: the same level again
  platform::Button* restart = nullptr;  // lose screen
};

/// Builds the screens component and its widget tree.
UiLayout BuildUi(platform::Engine& engine, const Content& content);
/// Points the result screens' controls at the match controller's Next and Restart.
void WireResultControls(const UiLayout& ui, game::GameManager& match);

}  // namespace scene
