/*
 * Stores every different tint, but calls onChanged only when the 8-bit colour differs.
 */
#include "platform/ui/image.h"

namespace platform {

void Image::SetColor(ColorF color) {
  if (color == color_) return;
  const bool shows = ToColor32(color) != ToColor32(color_);
  color_ = color;
  if (shows && onChanged) onChanged(*this);
}

}  // namespace platform
