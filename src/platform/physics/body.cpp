/*
 * Keeps a body's settings in range and its record in the physics world while it is attached. The
 * setters only store values; a refresh of the world compares them with those last applied and
 * rebuilds the body on a difference.
 */
#include "platform/physics/body.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace platform {

namespace {
// A massless dynamic body would take infinite pushes; this keeps the smallest one finite.
constexpr float kMinMass = 0.0001f;
}  // namespace

Body::Body() : Body(Settings{}) {}

// The copied settings pass through the setters again, so a mass of 0 becomes 0.0001 and a damping
// of 1.5 becomes 1.
Body::Body(const Settings& settings) : settings_(settings) {
  SetMass(settings.mass);
  SetLinearDamping(settings.linearDamping);
  SetAngularDamping(settings.angularDamping);
}

void Body::SetMass(float mass) { settings_.mass = std::max(mass, kMinMass); }

void Body::SetLinearDamping(float damping) {
  settings_.linearDamping = std::clamp(damping, 0.0f, 1.0f);
}

void Body::SetAngularDamping(float damping) {
  settings_.angularDamping = std::clamp(damping, 0.0f, 1.0f);
}

void Body::OnAttached() { engine().physics().AddBody(*this); }

void Body::OnDetached() { engine().physics().RemoveBody(*this); }

}  // namespace platform
