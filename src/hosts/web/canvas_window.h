#pragma once
// The browser's window: the page's canvas with a WebGL 2 context (the browser's OpenGL ES 3.0),
// and the page's touch, mouse, key, focus and visibility events, turned here into the shared
// play code's events. The canvas's drawing buffer follows its size on the page times the pixel
// ratio its RenderScale gives (the screen's device-pixel ratio, up to 2, lowered while a slow
// GPU misses frames), so the game draws sharp on high-density phones, smooth on slow ones, and
// follows rotation and resizing. The screen's safe area (what the page's probe reads of the
// browser's safe-area insets) and the smallest control a finger presses well are handed to the
// play code's layout as the canvas's edges. A lost WebGL context (a phone taking the GPU's memory back)
// is cancelled so that the browser may restore it, and told to the play code both ways.
#include <deque>
#include <string>

#include "hosts/play/play_window.h"
#include "hosts/web/render_scale.h"

namespace hosts {

class CanvasWindow final : public PlayWindow {
 public:
  /// `selector`: the canvas, as a CSS selector ("#canvas").
  explicit CanvasWindow(std::string selector);
  CanvasWindow(const CanvasWindow&) = delete;
  CanvasWindow& operator=(const CanvasWindow&) = delete;
  ~CanvasWindow() override;

  /// Makes the WebGL 2 context current and starts listening to the page; false, with the reason
  /// in `problem`, when the browser offers no WebGL 2.
  bool Open(std::string* problem);

  /// Seconds of the page's steady clock.
  static double Now();
  /// The screen's device pixels per CSS pixel.
  static double DevicePixelRatio();
  /// Sizes the drawing buffer to the canvas's size on the page [CSS pixels] times the render
  /// scale's pixel ratio; the canvas's box and the safe area are read again when the page's
  /// layout may have changed. Called once a frame, so a rotation, a resize or a new scale
  /// shows from the next frame on.
  void FollowPageSize();
  /// What the drawing buffer's pixel ratio follows; the host tells it how frames go.
  RenderScale& renderScale() { return renderScale_; }
  /// The drawing buffer's pixels per CSS pixel now.
  double pixelRatio() const { return pixelRatio_; }

  void DrawableSize(int* width, int* height) const override;
  /// The canvas's size at the render scale's largest ratio, whatever the ratio drawn at now.
  void PointerSize(int* width, int* height) const override;
  /// The part of the safe-area insets that covers the canvas, as the page's probe last read
  /// them, a control's smallest side of 44 CSS pixels, and the CSS pixel itself.
  ScreenEdges Edges() const override { return edges_; }
  bool NextEvent(WindowEvent* event) override;

  /// Enter or Space was pressed for the game: the host presses what the screen offers.
  void Activate() { ++activations_; }
  /// Takes one such press; false when none is waiting.
  bool TakeActivation();
  /// Adds an event as the page's listeners do (they live in the .cpp file).
  void Push(const WindowEvent& event) { events_.push_back(event); }
  /// A point given in CSS pixels from the page's top-left, in pointer pixels from the canvas's
  /// bottom-left (by the canvas's box as last read).
  platform::Vec2 ToPointer(double clientX, double clientY) const;
  /// A point in pointer pixels from the canvas's bottom-left, in CSS pixels from the page's
  /// top-left.
  platform::Vec2 ToPage(platform::Vec2 pointer) const;
  const std::string& selector() const { return selector_; }
  /// The browser took the context away; the play code hears it once.
  void OnGraphicsLost();
  /// The browser gave the context back (empty): made current again, with the old objects'
  /// names forgotten, and the play code told to make its own again.
  void OnGraphicsBack();

 private:
  // The canvas's box on the page [CSS pixels].
  struct PageBox {
    double left = 0.0, top = 0.0, width = 1.0, height = 1.0;
  };

  static int CssToPixels(double css, double ratio);
  /// Reads the canvas's box and the safe area from the page.
  void ReadLayout();

  std::string selector_;
  int context_ = 0;
  int width_ = 1, height_ = 1;  // the drawing buffer [pixels]
  int pointerWidth_ = 1, pointerHeight_ = 1;  // where pointer positions are measured [pixels]
  double pixelRatio_ = 1.0;
  PageBox box_;
  ScreenEdges edges_;
  bool lost_ = false;
  int activations_ = 0;
  RenderScale renderScale_;
  std::deque<WindowEvent> events_;
};

}  // namespace hosts
