#pragma once
// The arena floor's splash: wherever a splash collider (the feet) begins touching the floor
// during play, a short-lived paint splash goes up.
#include "platform/core/component.h"

namespace platform {
class Collider;
}

namespace game {

class Ground : public platform::Component {
 public:
  /// How long a splash copy lives [seconds]; set by the scene.
  float splashLife = 0.0f;

  void OnTriggerBegin(platform::Collider& other) override;
};

}  // namespace game
