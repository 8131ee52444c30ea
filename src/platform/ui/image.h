#pragma once
// An image widget tinted with a colour. When it has a trace name, every change of its colour
// goes to the trace, in 8-bit.
#include <string>

#include "platform/core/component.h"
#include "platform/render/color.h"

namespace platform {

class Image : public Component {
 public:
  /// Name under which colour changes are traced ("" for none).
  std::string traceName;
  /// Size [pixels at the reference 1080 x 1920 screen].
  float width = 100.0f, height = 40.0f;

  ColorF color() const { return color_; }
  /// Sets the tint; a change is traced.
  void SetColor(ColorF color);
  /// Authored starting tint: set without a trace line.
  void SetInitialColor(ColorF color) { color_ = color; }

 private:
  ColorF color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace platform
