/*
 * Hands a character's limbs and loose parts over to physics when it falls.
 */
#include "match/ragdoll.h"

#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "scene/layers.h"

namespace game::ragdoll {

void Release(const std::vector<platform::Body*>& limbs) {
  for (platform::Body* limb : limbs) {
    limb->SetKinematic(false);
    // Each limb's object must carry a collider itself, because the lookup's result is dereferenced
    // at once.
    platform::Collider& collider = *limb->object().GetComponent<platform::Collider>();
    collider.SetTrigger(false);
    collider.SetEnabled(true);
  }
}

platform::Body& Loosen(platform::Object& part) {
  part.SetLayer(scene::layers::kDefault);
  return part.AddComponent<platform::Body>();
}

}  // namespace game::ragdoll
