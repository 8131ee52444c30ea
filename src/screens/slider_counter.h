#pragma once
// The row widget of the result boards: a text and an image tinted in the painter's colour.
#include "platform/core/component.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class SliderCounter : public platform::Component {
 public:
  platform::Text* text = nullptr;
  platform::Image* image = nullptr;
};

}  // namespace game
