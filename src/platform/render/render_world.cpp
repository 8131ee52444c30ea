#include "platform/render/render_world.h"

namespace platform {
RenderWorld::RenderWorld(Engine& engine) : engine_(engine) { (void)engine_; }
RenderWorld::~RenderWorld() = default;
}  // namespace platform
