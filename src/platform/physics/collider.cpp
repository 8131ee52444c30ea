/*
 * Keeps a collider's record in the physics world while it is attached, and finds its body.
 */
#include "platform/physics/collider.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/physics/physics_world.h"

namespace platform {

// Without a body here or above, the result is nullptr and the collider is static.
Body* Collider::attachedBody() const { return object().GetComponentInParent<Body>(); }

void Collider::OnAttached() { engine().physics().AddCollider(*this); }

void Collider::OnDetached() { engine().physics().RemoveCollider(*this); }

}  // namespace platform
