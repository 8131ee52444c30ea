#pragma once
// The browser's window: the page's canvas with a WebGL 2 context (the browser's OpenGL ES 3.0),
// and the page's touch, mouse, key, focus and visibility events, turned here into the shared
// play code's events. The canvas's drawing buffer follows its size on the page times the
// screen's device-pixel ratio, so the game draws sharp on high-density phones and follows
// rotation and resizing.
#include <deque>
#include <string>

#include "hosts/play/play_window.h"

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
  /// Sizes the drawing buffer to the canvas's size on the page [device pixels]; called once a
  /// frame, so a rotation or a resize shows from the next frame on.
  void FollowPageSize();

  void DrawableSize(int* width, int* height) const override;
  bool NextEvent(WindowEvent* event) override;

  /// Adds an event as the page's listeners do (they live in the .cpp file).
  void Push(const WindowEvent& event) { events_.push_back(event); }
  /// A point given in CSS pixels from the page's top-left, in drawable pixels from the canvas's
  /// bottom-left.
  platform::Vec2 ToDrawable(double clientX, double clientY) const;
  /// A point in drawable pixels from the canvas's bottom-left, in CSS pixels from the page's
  /// top-left.
  platform::Vec2 ToPage(platform::Vec2 drawable) const;
  const std::string& selector() const { return selector_; }

 private:
  std::string selector_;
  int context_ = 0;
  int width_ = 1, height_ = 1;  // the drawing buffer [pixels]
  std::deque<WindowEvent> events_;
};

}  // namespace hosts
