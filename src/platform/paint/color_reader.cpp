/*
 * Keeps a reader on the paint kit's list while it is attached, and passes on only samples that
 * bring news.
 */
#include "platform/paint/color_reader.h"

#include "platform/core/engine.h"
#include "platform/paint/paint_kit.h"

namespace platform {

void ColorReader::Receive(Color32 sample) {
  // Without hasSample_, a first sample equal to the initial sample_ would go unreported.
  if (hasSample_ && sample == sample_) return;
  sample_ = sample;
  hasSample_ = true;
  if (listener_) listener_();
}

void ColorReader::OnAttached() { engine().paint().Add(*this); }

void ColorReader::OnDetached() { engine().paint().Remove(*this); }

}  // namespace platform
