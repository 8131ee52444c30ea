/*
 * Merges mouse and finger events into one pointer that the frame step polls.
 */
#include "hosts/play/primary_pointer.h"

namespace hosts {

bool PrimaryPointer::Apply(const PointerEvent& e) {
  using Phase = PointerEvent::Phase;
  const bool isFinger = e.device == PointerEvent::Device::Finger;
  if (isFinger) {
    const bool takesOver = e.phase == Phase::Down && !finger_ && !held_;
    // A finger that lands while another finger or the mouse holds the pointer stays ignored until
    // it lifts.
    if (!takesOver && finger_ != e.finger) return false;
    if (takesOver) finger_ = e.finger;
    if (e.phase == Phase::Up) finger_.reset();
  } else if (finger_) {
    return false;
  }
  position_ = e.position;
  if (e.phase == Phase::Move) return false;
  const bool held = e.phase == Phase::Down;
  // Latched so a tap that lifts before the next frame still reads as held once.
  if (held && !held_) wentDown_ = true;
  held_ = held;
  return true;
}

bool PrimaryPointer::TakeHeldForFrame() {
  const bool held = held_ || wentDown_;
  wentDown_ = false;
  return held;
}

}  // namespace hosts
