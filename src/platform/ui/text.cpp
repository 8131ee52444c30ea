/*
 * Skips an equal text; otherwise onChanged runs after the new one is stored.
 */
#include "platform/ui/text.h"

namespace platform {

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (onChanged) onChanged(*this);
}

}  // namespace platform
