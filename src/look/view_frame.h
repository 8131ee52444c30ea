#pragma once
// Where the drawn scene lies in a window, around the game frame. The game's camera keeps the
// content's aspect whatever the window (every rule that asks what is on screen asks that
// camera), so the drawing may show the game frame or a slice of it, never more: on a window as
// narrow as the game frame or narrower (a portrait phone), the whole window at the camera's
// vertical field of view, a narrower slice of the frame's width; on a wider one (a landscape
// window), the game frame's own shape at the window's full height, centred, with the sides
// left to the backdrop. The HUD follows the same rect (the reference screen has the game
// frame's shape), so on a wide window it sits over the framed view. It needs no GL.
#include "look/ui_canvas.h"
#include "platform/core/math.h"

namespace platform {
class Camera;
}

namespace presentation {

class ViewFrame {
 public:
  /// The frame of a `windowWidth` × `windowHeight` [pixels] window around a game frame of
  /// `frameAspect` (width over height).
  ViewFrame(float frameAspect, int windowWidth, int windowHeight);

  /// Where the scene is drawn [whole pixels from the bottom-left]: the whole window, or the
  /// centred pillarbox. Never wider, for its height, than the game frame.
  int left() const { return left_; }
  int bottom() const { return 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  PixelRect rect() const;
  /// Width over height of the drawn view: the game frame's or narrower.
  float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }

  /// What the drawing sees through `camera`, the eye thrown across the screen by `shake`
  /// [world units], in the clip space of the drawn rect.
  platform::Mat4 ViewProjection(const platform::Camera& camera, platform::Vec2 shake) const;
  /// The same in the clip space of the whole window (for what is drawn over the whole window
  /// at the scene's places: rivals' names, pops).
  platform::Mat4 WindowViewProjection(const platform::Camera& camera, platform::Vec2 shake) const;

 private:
  int windowWidth_, windowHeight_;
  int left_ = 0, width_ = 1, height_ = 1;
};

}  // namespace presentation
