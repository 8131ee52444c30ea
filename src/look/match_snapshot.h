#pragma once
// What the window shows of the match, once a frame: who is who (names, display colours, where
// each painter stands, diving or knocked out), what each standings bar stands for, and which
// screen is up, read from the game's match view; and the scene's own widgets and bodies that
// the window draws with more than their own looks, as the match view hands them. The drawing
// and the effects read this and nothing else of the game (beside the trace's events), and the
// sounds follow its brushOnFloor; taking it changes nothing.
#include <string>
#include <vector>

#include "look/appearance.h"
#include "platform/core/math.h"
#include "platform/render/color.h"

namespace platform {
class Engine;
class Image;
class Object;
class Renderer;
class Text;
}  // namespace platform

namespace presentation {

struct PainterLook {
  std::string name;
  platform::ColorF color;  // the display colour, in the colour mode's palette
  /// The body's renderer, drawn in `color`; nullptr when the painter has none.
  const platform::Renderer* body = nullptr;
  /// Where the painter stands on the floor, and just above its head [world units].
  platform::Vec3 feet{0.0f}, head{0.0f};
  bool player = false;
  bool diving = false;
  bool knockedOut = false;
};

struct BarLook {
  const platform::Image* image = nullptr;
  /// The painter's share of the floor at the last measurement [percent]; 0 before one.
  float share = 0.0f;
  /// The player's place among all painters (1 for the leader), 0 on a rival's bar or before
  /// the first measurement.
  int rank = 0;
};

struct MatchSnapshot {
  enum class Screen { None, Start, Play, Win, Lose };
  Screen screen = Screen::None;
  /// How the player chose to see it: the painters' colours above are already the mode's.
  Appearance appearance;
  /// The player's paint on the floor, in the colour mode's palette.
  platform::ColorF playerPaint;
  /// The player is running and painting (in play, not diving, pushed back or knocked out).
  bool brushOnFloor = false;
  std::vector<PainterLook> painters;  // the player first, then the rivals in spawn order
  std::vector<BarLook> bars;          // the player's bar first
  /// The largest share on the floor [percent], for bars measured against the leader.
  float leaderShare = 0.0f;
  const platform::Text* timer = nullptr;
  /// The match's remaining time [seconds].
  float timeLeft = 0.0f;
  /// The rival who knocked the player out, or "".
  std::string knockedOutBy;
  const platform::Object* startPanel = nullptr;
  const platform::Text* startHint = nullptr;
  const platform::Object* resultPanel = nullptr;  // the win or the lose panel, when shown
  const platform::Object* resultBoard = nullptr;

  /// The snapshot of the scene loaded in `engine` now (empty before the first load), seen as
  /// `appearance` says.
  static MatchSnapshot Take(const platform::Engine& engine, const Appearance& appearance = {});
  const PainterLook* player() const { return painters.empty() || !painters[0].player ? nullptr : &painters[0]; }
};

}  // namespace presentation
