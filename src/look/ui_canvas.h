#pragma once
// Where the widgets land on a real screen. Widgets are laid out on the content's reference
// screen, in pixels from its centre with y up; a screen of another size shows the whole
// reference screen scaled uniformly and centred in its safe area (the screen less the edges a
// phone's notch, rounded corners and home bar cover). Both the drawing and the
// hosts' taps on result-screen controls (a scripted pointer's headless too) go through here,
// so what is seen is what is pressed. It needs no GL.
#include <functional>

#include "platform/core/math.h"

namespace platform {
class Button;
class Engine;
class Image;
class Object;
}  // namespace platform

namespace presentation {

/// A rectangle in screen pixels, origin at the bottom-left, y up.
struct PixelRect {
  float left = 0.0f, bottom = 0.0f, width = 0.0f, height = 0.0f;
  /// Whether `point` [pixels] lies inside or on the edge.
  bool Contains(platform::Vec2 point) const {
    return point.x >= left && point.x <= left + width && point.y >= bottom &&
           point.y <= bottom + height;
  }
};

class UiCanvas {
 public:
  /// A canvas for a reference screen of `referenceWidth` × `referenceHeight` [pixels].
  UiCanvas(float referenceWidth, float referenceHeight);

  /// Sets the real screen's size [pixels]; its edges stay as set.
  void SetScreen(int widthPixels, int heightPixels);
  /// The screen's edges the widgets keep clear of [pixels] (none unless set).
  void SetEdges(float top, float right, float bottom, float left);
  /// The screen less its edges.
  PixelRect safeArea() const;
  /// The smallest side a control shows with, so that a finger presses it well [pixels]; 0
  /// leaves controls as laid out.
  void SetSmallestControl(float pixels) { smallestControl_ = pixels; }
  float smallestControl() const { return smallestControl_; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  /// Screen pixels per reference pixel.
  float scale() const { return scale_; }
  float referenceWidth() const { return referenceWidth_; }
  float referenceHeight() const { return referenceHeight_; }

  /// A point of the reference screen (from its centre, y up) in screen pixels.
  platform::Vec2 ToScreen(platform::Vec2 reference) const;
  /// A screen point [pixels] on the reference screen (from its centre, y up).
  platform::Vec2 ToReference(platform::Vec2 screen) const;
  /// Where an image widget covers the screen, scaled with its object.
  PixelRect RectOf(const platform::Image& image) const;
  /// The live button whose image holds `screen` [pixels] (the topmost where they overlap), or
  /// nullptr.
  platform::Button* ButtonAt(const platform::Engine& engine, platform::Vec2 screen) const;

  /// Visits every active object, parents before children, in drawing order (later on top).
  static void VisitActive(const platform::Engine& engine,
                          const std::function<void(const platform::Object&)>& visit);
  /// Visits `root` and its active descendants the same way, when `root` itself is active.
  static void VisitActive(const platform::Object& root, const std::function<void(const platform::Object&)>& visit);

 private:
  float referenceWidth_, referenceHeight_;
  void Fit();

  int width_ = 1;
  int height_ = 1;
  float top_ = 0.0f, right_ = 0.0f, bottom_ = 0.0f, left_ = 0.0f;
  float smallestControl_ = 0.0f;
  float scale_ = 1.0f;
  platform::Vec2 centre_{0.5f};  // the safe area's centre [pixels]
};

}  // namespace presentation
