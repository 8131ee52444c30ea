#pragma once
// What a host's platform gives the shared play code: a drawable with a current GL ES 3.0 (or
// WebGL 2) context, and the person's events in one vocabulary. The desktop's SDL window and the
// browser's canvas each implement it in a file of their own; everything else of a played match
// (the frame step, the pointer mapping, the taps, and the presentation's drawing) is shared.
#include <cstdint>

#include "platform/core/math.h"

namespace hosts {

/// One change of a mouse or a finger, in pointer pixels (PlayWindow::PointerSize) from the
/// bottom-left corner, y up.
struct PointerEvent {
  enum class Device { Mouse, Finger };
  enum class Phase { Down, Move, Up };
  Device device = Device::Mouse;
  Phase phase = Phase::Move;
  /// Tells fingers apart while they touch; 0 for the mouse.
  std::int64_t finger = 0;
  platform::Vec2 position{0.0f};
};

/// Keys the game answers to.
enum class Key { Escape, M, Other };

struct WindowEvent {
  enum class Kind {
    /// The window is being closed (or the page left).
    Close,
    /// `key` went down.
    KeyDown,
    /// `pointer` changed: the primary (left) mouse button or a finger.
    Pointer,
    /// The window gained (`focused`) or lost input focus, or the page was hidden.
    Focus,
    /// The GL context was lost (a phone's browser takes it back under memory pressure or in
    /// the background): nothing may be drawn until it is back.
    GraphicsLost,
    /// The lost context is back, empty: every GL object made before is gone, and the window
    /// has forgotten their names, so deleting them is harmless and they must be made again.
    GraphicsBack,
  };
  Kind kind = Kind::Close;
  Key key = Key::Other;
  PointerEvent pointer;
  bool focused = true;
};

/// How the window's screen is shaped around the game's controls: the edges they keep clear of
/// (a phone's notch, rounded corners and home bar), top and bottom as shares of the drawable's
/// height, left and right of its width; and the smallest side a control may have for a finger
/// to press it well, as a share of the drawable's height; and one CSS pixel (a point, what
/// least sizes of texts and controls are measured in) as a share of the drawable's height, 0
/// where the window does not know it (then the HUD is laid out as the reference screen is).
struct ScreenEdges {
  float top = 0.0f, right = 0.0f, bottom = 0.0f, left = 0.0f;
  float smallestControl = 0.0f;
  float point = 0.0f;
};

class PlayWindow {
 public:
  virtual ~PlayWindow() = default;
  /// The drawable's size [pixels]; more than the window's size on high-density screens.
  virtual void DrawableSize(int* width, int* height) const = 0;
  /// The size pointer positions are given in [pixels]: the drawable's, unless the window draws
  /// at a resolution of its own choosing (then one that does not follow it, so the match never
  /// sees the drawing's resolution).
  virtual void PointerSize(int* width, int* height) const { DrawableSize(width, height); }
  /// The screen's edges now; none on a desktop window.
  virtual ScreenEdges Edges() const { return {}; }
  /// Takes the next event that arrived since the last frame; false when none is waiting.
  virtual bool NextEvent(WindowEvent* event) = 0;
};

}  // namespace hosts
