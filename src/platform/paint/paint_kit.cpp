#include "platform/paint/paint_kit.h"

namespace platform {
PaintKit::PaintKit(Engine& engine) : engine_(engine) {}
PaintKit::~PaintKit() = default;
void PaintKit::Update() { (void)engine_; }
}  // namespace platform
