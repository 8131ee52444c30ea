#pragma once
// Pointer input as the game reads it: the primary pointer (first finger, or the left mouse
// button), in screen pixels with the origin at the bottom-left corner.
#include "platform/core/math.h"

namespace platform {

/// A screen's size [pixels].
struct ScreenSize {
  int width = 0;
  int height = 0;
};

/// A phone's portrait screen: what the pointer is read against until a host names its screen.
inline constexpr ScreenSize kDefaultScreen{1080, 1920};

class Input {
 public:
  /// The host's view of the primary pointer for the coming frame.
  void SetPointer(bool held, Vec2 positionPixels);
  /// Screen size [pixels].
  void SetScreen(int widthPixels, int heightPixels);

  bool Held() const { return held_; }
  /// Held now and not held in the previous frame.
  bool WentDown() const { return wentDown_; }
  /// Pointer position [pixels], z is 0.
  Vec3 Position() const { return Vec3(position_, 0.0f); }
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }

 private:
  bool held_ = false;
  bool wentDown_ = false;
  Vec2 position_{0.0f};
  int width_ = kDefaultScreen.width;
  int height_ = kDefaultScreen.height;
};

}  // namespace platform
