/*
 * Keeps the pointer and screen values the host last set.
 */
#include "platform/input/input.h"

namespace platform {

void Input::SetPointer(bool held, Vec2 positionPixels) {
  // Must come before held_ is overwritten, or it is never true.
  wentDown_ = held && !held_;
  held_ = held;
  position_ = positionPixels;
}

void Input::SetScreen(int widthPixels, int heightPixels) {
  width_ = widthPixels;
  height_ = heightPixels;
}

}  // namespace platform
