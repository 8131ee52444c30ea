#include "platform/nav/nav_world.h"

namespace platform {
NavWorld::NavWorld(Engine& engine) : engine_(engine) {}
NavWorld::~NavWorld() = default;
void NavWorld::Update(float) { (void)engine_; }
}  // namespace platform
