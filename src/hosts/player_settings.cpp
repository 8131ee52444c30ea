/*
 * Translates between the words stored in the settings and the Appearance the game is drawn with.
 * Choices, Read and Store share the same word tables, where index 0 is the default and index 1 the
 * alternative, so reordering a table changes what the stored words mean.
 */
#include "hosts/player_settings.h"

#include <limits>
#include <string_view>

namespace hosts {

namespace {

constexpr std::string_view kLevel = "level";
constexpr std::string_view kColorMode = "colorMode";
constexpr std::string_view kReducedMotion = "reducedMotion";
constexpr std::string_view kTextSize = "textSize";

// Each key's words, its default first.
constexpr std::string_view kColorWords[] = {"default", "distinct"};
constexpr std::string_view kMotionWords[] = {"off", "on"};
constexpr std::string_view kTextWords[] = {"normal", "large"};

template <std::size_t N>
std::vector<std::string> Words(const std::string_view (&words)[N]) {
  return {std::begin(words), std::end(words)};
}

}  // namespace

platform::Settings::Ranges PlayerSettings::Ranges() {
  // The game counts levels from 1 and never lowers the number: a stored one below 1 was not
  // written by the game.
  return {{std::string(kLevel), {1, std::numeric_limits<int>::max()}}};
}

platform::Settings::Choices PlayerSettings::Choices() {
  return {{std::string(kColorMode), Words(kColorWords)},
          {std::string(kReducedMotion), Words(kMotionWords)},
          {std::string(kTextSize), Words(kTextWords)}};
}

presentation::Appearance PlayerSettings::Read(const platform::Settings& settings, bool systemReducesMotion) {
  presentation::Appearance a;
  a.colors = settings.GetWord(kColorMode, kColorWords[0]) == kColorWords[1] ? presentation::ColorMode::Distinct
                                                                             : presentation::ColorMode::Default;
  // The empty fallback tells "never chosen" apart from a stored "off": only the former follows the
  // system, while "off" keeps motion on even when the system asks for less.
  const std::string motion = settings.GetWord(kReducedMotion, "");
  a.reducedMotion = motion.empty() ? systemReducesMotion : motion == kMotionWords[1];
  a.textSize = settings.GetWord(kTextSize, kTextWords[0]) == kTextWords[1] ? presentation::TextSize::Large
                                                                          : presentation::TextSize::Normal;
  return a;
}

bool PlayerSettings::Store(platform::Settings& settings, const presentation::Appearance& before,
                           const presentation::Appearance& chosen) {
  // &= still evaluates its right side after a failure, so one choice that cannot be stored does
  // not keep the later ones from being tried.
  bool stored = true;
  if (chosen.colors != before.colors)
    stored &= settings.SetWord(kColorMode, kColorWords[chosen.colors == presentation::ColorMode::Distinct ? 1 : 0]);
  // If the system reduces motion and the player leaves that as it is, both sides are true and no
  // word is written.
  if (chosen.reducedMotion != before.reducedMotion)
    stored &= settings.SetWord(kReducedMotion, kMotionWords[chosen.reducedMotion ? 1 : 0]);
  if (chosen.textSize != before.textSize)
    stored &= settings.SetWord(kTextSize, kTextWords[chosen.textSize == presentation::TextSize::Large ? 1 : 0]);
  return stored;
}

}  // namespace hosts
