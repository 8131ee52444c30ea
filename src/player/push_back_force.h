#pragma once
// A push-back zone's effect on the player: touching one throws the player straight back and
// sends the zone's own body recoiling backward along its facing.
#include "platform/core/component.h"

namespace platform {
class Collider;
}

namespace game {

class Player;

class PushBackForce : public platform::Component {
 public:
  /// Strength of the push: the force on the player is speed × 100 [newtons], the recoil of
  /// the zone's body speed × 1.4 [units per second].
  float speed = 8.0f;
  Player* player = nullptr;

  void OnTriggerBegin(platform::Collider& other) override;
};

}  // namespace game
