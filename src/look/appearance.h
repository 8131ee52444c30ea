#pragma once
// How the player chose to see the game: the painters' colours, the motion of the effects, the
// size of the texts. It changes only what is drawn, never the match.
#include "look/text_size.h"

namespace presentation {

/// Which colours the painters, their paint, bars and boards are drawn in: the level's own, or a
/// palette whose colours stay apart for players with the common colour-vision deficiencies.
enum class ColorMode { Default, Distinct };

struct Appearance {
  ColorMode colors = ColorMode::Default;
  /// No shake of the view, no confetti, no flash of the knocked-out player.
  bool reducedMotion = false;
  TextSize textSize = TextSize::Normal;
};

}  // namespace presentation
