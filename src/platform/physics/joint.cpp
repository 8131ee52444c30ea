/*
 * Holds a joint's settings and keeps its record in the physics world while it is attached.
 */
#include "platform/physics/joint.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace platform {

Joint::Joint() : Joint(Settings{}) {}

Joint::Joint(const Settings& settings) : settings_(settings) {}

void Joint::OnAttached() { engine().physics().AddJoint(*this); }

// Removing an acting joint also marks its limb's body for a rebuild.
void Joint::OnDetached() { engine().physics().RemoveJoint(*this); }

}  // namespace platform
