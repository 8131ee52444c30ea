#pragma once
// Arranges its object's children in rows from the top down, each row `spacing` below the last,
// scaled rows taking their scaled height. A board's rows are laid out by it every frame.
#include "platform/core/component.h"

namespace platform {

class VerticalList : public Component {
 public:
  /// Height of one unscaled row [pixels].
  float rowHeight = 60.0f;
  /// Gap between rows [pixels].
  float spacing = 8.0f;

  void OnFrame() override { Arrange(); }
  /// Places the children now.
  void Arrange();
};

}  // namespace platform
