/*
 * Forwards a press to the target by method name, throwing when target is null.
 */
#include "platform/ui/button.h"

#include <stdexcept>

namespace platform {

void Button::Press() {
  if (!target) throw std::logic_error("button '" + method + "' has no target");
  target->Invoke(method);
}

}  // namespace platform
