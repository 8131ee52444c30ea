/*
 * Stacks active children downwards from y = 0, placing each by its middle; inactive ones take no
 * space.
 */
#include "platform/ui/vertical_list.h"

#include "platform/core/object.h"

namespace platform {

void VerticalList::Arrange() {
  float y = 0.0f;
  for (Object* row : object().children()) {
    if (!row->activeSelf()) continue;
    const float height = rowHeight * row->transform().localScale.y;
    // Unscaled rows of 60 with spacing 8 sit at -30, then -98.
    row->transform().localPosition = Vec3(0.0f, y - height * 0.5f, 0.0f);
    y -= height + spacing;
  }
}

}  // namespace platform
