#pragma once
// Makes the camera on this object render a depth texture too (phones need it asked for).
#include "platform/core/component.h"

namespace game {

class FixMobileDepth : public platform::Component {
 public:
  void OnCreate() override;
};

}  // namespace game
