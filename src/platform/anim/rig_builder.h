#pragma once
// The character's procedural rig layer: keeps the brush-holding arm aimed at a target point
// while the rig is on. The player switches it off while submerged in its paint.
#include "platform/core/component.h"

namespace platform {

class Object;

class RigBuilder : public Component {
 public:
  /// The arm the rig aims; nothing happens without one.
  Object* arm = nullptr;
  /// What the arm aims at; nothing happens without one.
  Object* target = nullptr;
  /// How quickly the arm swings onto its target [fraction of the remaining turn per second].
  float aimRate = 10.0f;

  void OnFrame() override;

 private:
  void AimArm(float seconds);
};

}  // namespace platform
