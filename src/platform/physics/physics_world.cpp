#include "platform/physics/physics_world.h"

namespace platform {
PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) { (void)engine_; }
}  // namespace platform
