#pragma once
// The match as the hosts, the autopilot and the presentation see it: a read-only copy of where
// it stands, taken whenever they ask, with the scene's bodies and widgets that show it. They
// read the match through this and nothing else, so the components behind it stay free to
// change.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/color.h"
#include "screens/game_state.h"

namespace platform {
class Image;
class Object;
class PaintableTexture;
class Renderer;
class Text;
}  // namespace platform

namespace game {

/// One painter: the player or a rival.
struct PainterView {
  /// The name the level gives it.
  std::string name;
  /// Its display colour: bars, board rows, brush, trail.
  platform::Color32 color;
  /// Where it stands [world units].
  platform::Vec3 position{0.0f};
  /// The way its body faces (unit length; may tilt off the floor plane).
  platform::Vec3 forward{0.0f, 0.0f, 1.0f};
  /// How fast it runs: the player's current speed, a rival's walking speed [units per second].
  float speed = 0.0f;
  bool knockedOut = false;
  /// Hidden in its own paint (the player only).
  bool diving = false;
  /// Thrown back by a drum and not yet slowed down (the player only).
  bool pushedBack = false;
  /// The renderer of its body (the player's own, a rival's model), for a presentation that
  /// draws it in `color`; nullptr when it has none.
  const platform::Renderer* body = nullptr;
};

/// One line of the standings.
struct StandingView {
  std::string name;
  platform::Color32 color;
  /// Share of the floor at the latest measurement [percent].
  float share = 0.0f;
  bool isPlayer = false;
};

/// Which panel the screens show.
enum class PanelView { None, Start, Play, Win, Lose };

/// The scene's widgets that show the match, for a presentation that draws them with more than
/// their own looks; each nullptr (or empty) where the scene has none.
struct WidgetsView {
  /// The player's standings bar.
  const platform::Image* playerBar = nullptr;
  /// The rivals' standings bars in the scene's order: each shows whoever holds its place, and
  /// its colour says who that is.
  std::vector<const platform::Image*> rivalBars;
  /// The countdown.
  const platform::Text* timer = nullptr;
  const platform::Object* startPanel = nullptr;
  /// The start screen's drag hint.
  const platform::Text* startHint = nullptr;
  const platform::Object* winPanel = nullptr;
  /// The standings board on the win panel.
  const platform::Object* winBoard = nullptr;
  const platform::Object* losePanel = nullptr;
  /// The standings board on the lose panel.
  const platform::Object* loseBoard = nullptr;
};

struct MatchView {
  /// A game scene is loaded; every other field is meaningful only then.
  bool live = false;
  GameState state = GameState::Start;
  PanelView panel = PanelView::None;
  /// The stored level number this scene plays.
  int level = 1;
  /// Match time left [seconds]; never below 0.
  float timeLeft = 0.0f;
  PainterView player;
  /// How quickly the player turns toward the drag [per second].
  float playerTurnRate = 0.0f;
  /// What the player's paint reads back as from the floor (compared on red and blue).
  platform::Color32 playerMapColor;
  /// Every rival spawned and not yet removed from the scene, in spawn order; knocked-out ones
  /// lie where they fell until they are off screen.
  std::vector<PainterView> rivals;
  /// The latest standings, first place first; empty before the first measurement.
  std::vector<StandingView> standings;
  /// After a rival knocked the player out: that rival's name; otherwise empty.
  std::string knockedOutBy;
  /// The painted floor, for planning a run; nullptr before the match starts painting.
  const platform::PaintableTexture* floor = nullptr;
  WidgetsView widgets;

  /// The match as it stands now.
  static MatchView Now();
  /// Only `live`, `state`, `panel` and `level` as they stand now, the rest left at its
  /// defaults: what a host looks at every frame, for much less than Now().
  static MatchView Glance();
};

}  // namespace game
