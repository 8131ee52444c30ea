#pragma once
// One painter's entry in the standings. Rival entries are shared between the counter and the
// leaderboard (the very same records), so they are held by shared pointer.
#include <memory>
#include <string>

#include "platform/render/color.h"

namespace game {

struct EnemyCounter {
  /// Pixels of the latest floor read-back attributed to this painter; always whole.
  float count = 0.0f;
  std::string name;
  platform::Color32 color;
  platform::Color32 mapColor;
};

using EnemyCounterRef = std::shared_ptr<EnemyCounter>;

}  // namespace game
