#pragma once
// An image widget tinted with a colour. Whoever needs to hear of its changes (the match trace)
// listens for them.
#include <functional>

#include "platform/core/component.h"
#include "platform/render/color.h"

namespace platform {

class Image : public Component {
 public:
  /// Size [pixels of the reference screen].
  float width = 100.0f, height = 40.0f;
  /// Called after each change of the tint by SetColor that shows in 8 bits.
  std::function<void(const Image&)> onChanged;

  ColorF color() const { return color_; }
  /// Sets the tint; a change that shows in 8 bits is told to onChanged.
  void SetColor(ColorF color);
  /// Authored starting tint: set without telling anyone.
  void SetInitialColor(ColorF color) { color_ = color; }

 private:
  ColorF color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace platform
