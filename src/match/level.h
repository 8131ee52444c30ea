#pragma once
// One level as authored: the player's name and colours, and the rival painters with their
// names and colours. Display colours paint bars, rows, brushes and decals; map colours are what
// a painter's paint reads back as from the floor, compared on red and blue only.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/color.h"

namespace game {

struct Level {
  /// The player character's template; the scene places the player itself.
  const platform::Template* player = nullptr;
  std::string playerName;
  platform::Color32 mainColor;
  platform::Color32 mainMapColor;
  /// What the colour reader in front of the player reports over the player's own paint.
  platform::Color32 playerfrontColor;
  /// Rival templates, one rival spawned per entry, in order.
  std::vector<const platform::Template*> enemies;
  std::vector<std::string> names;
  std::vector<platform::Color32> enemyColors;
  std::vector<platform::Color32> enemyMapColors;
  /// This level's pause after a rival's attack [seconds]; unset: the match controller's own.
  /// Later levels rest their rivals less.
  std::optional<float> peaceTime;
};

}  // namespace game
