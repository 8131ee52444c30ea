#pragma once
// A painter's brush mark: while its object is active and it is enabled, it paints a hard-edged
// disc of its colour on the floor under its object, swept from where it last painted.
#include "platform/core/component.h"
#include "platform/render/color.h"

namespace platform {

class PaintDecal : public Component {
 public:
  /// Radius of the painted disc on the floor [world units].
  float radius = 0.6f;

  /// Sets the colour; the floor receives ToColor32 of it, so c = 8-bit / 255 paints that 8-bit colour.
  void SetColor(ColorF color);
  /// The colour as set.
  ColorF color() const { return color_; }
  /// The 8-bit colour the floor receives.
  Color32 color32() const { return color32_; }

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  ColorF color_{1.0f, 1.0f, 1.0f, 1.0f};
  Color32 color32_{255, 255, 255, 255};
};

}  // namespace platform
