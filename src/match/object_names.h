#pragma once
// The names of the scene's objects that more than one file relies on: scene assembly gives them,
// the match view, the hosts and the tests find objects by them, and the HUD's texts and bar
// colours are traced under them.

namespace game::names {

/// A painter's visible body; a rival's holds its head height.
inline constexpr char kModel[] = "model";
/// A painter's brush.
inline constexpr char kBrush[] = "brush";
/// The start screen's drag hint.
inline constexpr char kHint[] = "hint";

// The result screens' controls.
inline constexpr char kNextButton[] = "nextButton";
inline constexpr char kReplayButton[] = "replayButton";
inline constexpr char kRestartButton[] = "restartButton";

// The HUD's traced widgets; a rival's bar adds its index, as in "slidersText[2]".
inline constexpr char kLevelText[] = "levelText";
inline constexpr char kTimeText[] = "timeText";
inline constexpr char kPlayerSliderText[] = "playerSliderText";
inline constexpr char kPlayerSliderColor[] = "playerSliderColor";
inline constexpr char kSlidersText[] = "slidersText";
inline constexpr char kSlidersColors[] = "slidersColors";

// The arena's floor and the camera that follows the player.
inline constexpr char kFloor[] = "floor";
inline constexpr char kCamera[] = "camera";

}  // namespace game::names
