#pragma once
// A button: pressing it calls a published method of a target component by name.
#include <string>

#include "platform/core/component.h"

namespace platform {

class Button : public Component {
 public:
  Component* target = nullptr;
  std::string method;

  /// Calls the target's method now (a press that the host or a tap delivers).
  void Press();
};

}  // namespace platform
