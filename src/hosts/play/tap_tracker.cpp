/*
 * Compares each pointer state with the one kept from the previous call, and decides a tap only at
 * the release.
 */
#include "hosts/play/tap_tracker.h"

#include "look/ui_canvas.h"

namespace hosts {

platform::Button* TapTracker::Track(bool held, platform::Vec2 position, const presentation::UiCanvas& canvas,
                                    const platform::Engine& engine) {
  platform::Button* tapped = nullptr;
  if (held && !held_) downAt_ = position;
  if (!held && held_) {
    platform::Button* under = canvas.ButtonAt(engine, position);
    // Both points are looked up at release time.
    if (under && under == canvas.ButtonAt(engine, downAt_)) tapped = under;
  }
  held_ = held;
  return tapped;
}

}  // namespace hosts
