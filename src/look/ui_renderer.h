#pragma once
// Draws the HUD and the screens over the scene: the widgets of the active panels (standings
// bars with a track and a fill by share, rounded buttons and board rows), texts in DejaVu Sans
// Bold, white with a dark outline so they read on any floor; and what the window adds to them:
// rival names over their heads, the "KO" pops, the countdown's last beats, the start screen's
// moving hint and tips, the dimmed result panel with who knocked the player out, confetti, and
// the window's own controls (sound, pause). Positions and sizes come from the reference screen
// through a UiCanvas. Needs a current GL context for its whole life (GLSL ES 3.00 only).
#include <memory>
#include <string>
#include <vector>

#include "look/match_look.h"
#include "look/match_snapshot.h"
#include "look/overlay.h"

namespace platform {
class Engine;
}

namespace presentation {

class UiCanvas;

/// The window's own words, from the content.
struct HudTexts {
  std::vector<std::string> tips;
  std::string knockedOutBy, pausedTitle, resumeLabel, quitLabel;
};

class UiRenderer {
 public:
  /// Builds the shader and bakes the font at `fontPath`; without a readable font the texts
  /// are left out (see warning()). The shader links while the caller goes on: see
  /// ProgramsLinked and FinishPrograms.
  explicit UiRenderer(const std::string& fontPath);
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;
  ~UiRenderer();

  /// Whether the driver has linked the shader (asked without waiting where it can say so).
  bool ProgramsLinked() const;
  /// Waits for the shader; throws std::runtime_error when the driver refused it.
  void FinishPrograms() const;
  /// Why texts cannot be drawn, or "" when they can.
  const std::string& warning() const;
  /// Draws every active image and text of the scene onto the canvas's screen, with the
  /// window's additions as `snapshot`, `look` and `overlay` say.
  void Draw(platform::Engine& engine, const UiCanvas& canvas, const MatchSnapshot& snapshot,
            const MatchLook& look, const OverlayState& overlay, const HudTexts& texts);

  /// How wide the dark outline round letters of `size` is drawn [pixels].
  static float OutlineWidth(float size);
  /// How a place in the standings reads: 1st, 2nd, 3rd, 4th, ... 11th, 12th, 13th, 21st.
  static std::string Ordinal(int place);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace presentation
