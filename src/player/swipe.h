#pragma once
// The drag reader: the heading from a drag origin to the finger, carried onto the floor plane.
// The origin is placed where the finger goes down and pulled after it when it gets far.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Input;
}

namespace game {

class Swipe : public platform::Component {
 public:
  /// Where the current drag is measured from [screen pixels]; lives for the whole process.
  static platform::Vec3 dragOrigin;

  /// Zero, or a unit vector on the floor plane from the drag origin toward the finger.
  static platform::Vec3 Direction(const platform::Input& input);
};

}  // namespace game
