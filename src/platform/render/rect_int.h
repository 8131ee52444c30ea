#pragma once
// A rectangle of texels: corner (x, y) counted from the bottom-left texel, and its size.
namespace platform {

struct RectInt {
  int x = 0, y = 0;
  int width = 0, height = 0;
};

}  // namespace platform
