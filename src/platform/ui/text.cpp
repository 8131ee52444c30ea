#include "platform/ui/text.h"

#include "platform/core/engine.h"

namespace platform {

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (!traceName.empty()) engine().trace().Emit("text", {{"widget", traceName}, {"text", text_}});
}

}  // namespace platform
