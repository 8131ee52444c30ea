#include "hosts/web/screen_wake.h"

// The page's side, in screen_wake.js.
extern "C" void page_wake_hold(int hold);

namespace hosts {

void ScreenWake::Follow(bool matchOnScreen) {
  if (matchOnScreen == held_) return;
  held_ = matchOnScreen;
  page_wake_hold(held_ ? 1 : 0);
}

}  // namespace hosts
