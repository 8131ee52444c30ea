#include "look/view_frame.h"

#include <algorithm>
#include <cmath>

#include "look/gl_renderer.h"
#include "platform/render/camera.h"

namespace presentation {

ViewFrame::ViewFrame(float frameAspect, int windowWidth, int windowHeight)
    : windowWidth_(std::max(windowWidth, 1)), windowHeight_(std::max(windowHeight, 1)) {
  height_ = windowHeight_;
  // Rounded down: a pixel too narrow shows a sliver less of the frame, a pixel too wide a
  // sliver of what the game does not see.
  const int framed = std::max(1, static_cast<int>(std::floor(static_cast<double>(windowHeight_) * frameAspect)));
  width_ = std::min(windowWidth_, framed);
  left_ = (windowWidth_ - width_) / 2;
}

PixelRect ViewFrame::rect() const {
  return {static_cast<float>(left_), 0.0f, static_cast<float>(width_), static_cast<float>(height_)};
}

platform::Mat4 ViewFrame::ViewProjection(const platform::Camera& camera, platform::Vec2 shake) const {
  return GlRenderer::ViewProjection(camera, shake, width_, height_);
}

platform::Mat4 ViewFrame::WindowViewProjection(const platform::Camera& camera, platform::Vec2 shake) const {
  // The drawn rect's clip space squeezed into the window's: x shrinks to the rect's share of
  // the window's width, round the rect's centre.
  const float share = static_cast<float>(width_) / static_cast<float>(windowWidth_);
  const float centre = (static_cast<float>(left_) + static_cast<float>(width_) * 0.5f) / static_cast<float>(windowWidth_) * 2.0f - 1.0f;
  platform::Mat4 toWindow(1.0f);
  toWindow[0][0] = share;
  toWindow[3][0] = centre;
  return toWindow * ViewProjection(camera, shake);
}

}  // namespace presentation
