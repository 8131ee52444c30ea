#include "platform/ui/image.h"

#include "platform/core/engine.h"

namespace platform {

void Image::SetColor(ColorF color) {
  if (color == color_) return;
  const bool traced = !traceName.empty() && ToColor32(color) != ToColor32(color_);
  color_ = color;
  if (!traced) return;
  const Color32 c = ToColor32(color_);
  engine().trace().Emit("color", {{"widget", traceName}, {"rgba", {c.r, c.g, c.b, c.a}}});
}

}  // namespace platform
