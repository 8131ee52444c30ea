/*
 * Keeps a decal on the paint kit's list while it is attached, and its 8-bit colour in step with
 * the one set.
 */
#include "platform/paint/paint_decal.h"

#include "platform/core/engine.h"
#include "platform/paint/paint_kit.h"

namespace platform {

void PaintDecal::SetColor(ColorF color) {
  color_ = color;
  color32_ = ToColor32(color);
}

void PaintDecal::OnAttached() { engine().paint().Add(*this); }

void PaintDecal::OnDetached() { engine().paint().Remove(*this); }

}  // namespace platform
