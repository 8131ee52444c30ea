/*
 * Tells the page's script when to show or hide the button and where, calling it only on a change;
 * while hidden, a moved box is ignored.
 */
#include "hosts/web/record_button.h"

// The page's side, in record_button.js.
extern "C" void page_record_button(int shown, double left, double top, double width, double height);

namespace hosts {

void RecordButton::Follow(bool resultShown, const std::array<float, 4>& controls) {
  if (resultShown == shown_ && (!resultShown || controls == controls_)) return;
  shown_ = resultShown;
  controls_ = controls;
  page_record_button(shown_ ? 1 : 0, controls[0], controls[1], controls[2], controls[3]);
}

}  // namespace hosts
