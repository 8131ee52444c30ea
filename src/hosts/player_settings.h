#pragma once
// What `settings.json` holds and how the player's choices read from it: the level reached (a
// whole number from 1), and how the game is drawn: "colorMode" ("default" or "distinct"),
// "reducedMotion" ("on" or "off"; absent, the system's preference holds) and "textSize"
// ("normal" or "large"). A missing or bad choice reads as its default, as the level does.
#include "look/appearance.h"
#include "platform/settings/settings.h"

namespace hosts {

class PlayerSettings {
 public:
  /// What each whole-number key may hold, and the words of each key stored as a word.
  static platform::Settings::Ranges Ranges();
  static platform::Settings::Choices Choices();

  /// The player's choices as `settings` holds them; without a choice of its own the motion
  /// follows `systemReducesMotion` (the browser's `prefers-reduced-motion`).
  static presentation::Appearance Read(const platform::Settings& settings, bool systemReducesMotion);
  /// Stores the choices in which `chosen` differs from `before` (a motion never chosen keeps
  /// following the system); false when the disk could not take them (settings.SaveProblem()
  /// says why).
  static bool Store(platform::Settings& settings, const presentation::Appearance& before,
                    const presentation::Appearance& chosen);
};

}  // namespace hosts
