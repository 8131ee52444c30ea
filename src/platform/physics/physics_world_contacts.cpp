// Contacts and layers in the physics world: which layers touch, the rules by which the
// broadphase and compounds pair two colliders, what a contact point names, and after each step
// the contacts that began, diffed against the previous step, reported to the triggers' sides.
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace physics_detail;

namespace {

// The components that hear a trigger report on one side: the collider's object's, then, when the
// collider belongs to a body further up, the body's object's.
std::vector<Component*> Listeners(Collider& collider, Body* body) {
  std::vector<Component*> listeners;
  const Object& own = collider.object();
  for (const auto& c : own.components()) listeners.push_back(c.get());
  if (body && &body->object() != &own)
    for (const auto& c : body->object().components()) listeners.push_back(c.get());
  return listeners;
}

void CheckLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must be 0..31");
}

}  // namespace

// The collider a contact point or query hit names: the object's own, or a compound's child.
PhysicsWorld::Simulation::ColliderRecord* PhysicsWorld::Simulation::ColliderAt(
    const btCollisionObject* object, int childIndex) {
  if (!object) return nullptr;
  if (object->getUserIndex() == kColliderTag)
    return static_cast<ColliderRecord*>(object->getUserPointer());
  if (object->getUserIndex() == kBodyTag) {
    auto* body = static_cast<BodyRecord*>(object->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(body->children.size()))
      return body->children[static_cast<std::size_t>(childIndex)];
  }
  return nullptr;
}

bool PhysicsWorld::Simulation::ChildPairAllowed(const btCollisionShape* s0,
                                                const btCollisionShape* s1) {
  const auto* a = static_cast<const ColliderRecord*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderRecord*>(s1->getUserPointer());
  if (!a || !b) return true;
  return a->sim->LayersCollide(a->layer, b->layer);
}

bool PhysicsWorld::Simulation::Linked(const BodyRecord* a, const BodyRecord* b) const {
  // The pair rule asks at every pair the broadphase meets; mostly no joint acts at all.
  if (!plain && actingJoints == 0) return false;
  for (const auto& j : joints)
    if (j->acting && ((j->own == a && j->other == b) || (j->own == b && j->other == a)))
      return true;
  return false;
}

bool PhysicsWorld::Simulation::AnyChildCollides(const BodyRecord& body, int layer) const {
  for (const ColliderRecord* child : body.children)
    if (LayersCollide(child->layer, layer)) return true;
  return false;
}

// The pair rules: static colliders never meet each other, a body never meets itself, layers
// must collide, limbs held together by an acting joint do not push each other, and two solids
// of which neither is moved by physics (kinematic or static) have nothing to do together:
// neither pushes the other and neither hears of the contact.
bool PhysicsWorld::Simulation::ShouldPair(const btCollisionObject& x,
                                          const btCollisionObject& y) const {
  const int tx = x.getUserIndex();
  const int ty = y.getUserIndex();
  if (tx == kColliderTag && ty == kColliderTag) {
    const auto& a = *static_cast<const ColliderRecord*>(x.getUserPointer());
    const auto& b = *static_cast<const ColliderRecord*>(y.getUserPointer());
    if (!a.body && !b.body) return false;
    if (a.body == b.body) return false;
    return LayersCollide(a.layer, b.layer);
  }
  if (tx == kBodyTag && ty == kBodyTag) {
    const auto& a = *static_cast<const BodyRecord*>(x.getUserPointer());
    const auto& b = *static_cast<const BodyRecord*>(y.getUserPointer());
    if (a.applied.kinematic && b.applied.kinematic) return false;
    if (Linked(&a, &b)) return false;
    for (const ColliderRecord* child : a.children)
      if (AnyChildCollides(b, child->layer)) return true;
    return false;
  }
  if (tx == kBodyTag || ty == kBodyTag) {
    const auto& body = *static_cast<const BodyRecord*>((tx == kBodyTag ? x : y).getUserPointer());
    const auto& c = *static_cast<const ColliderRecord*>((tx == kBodyTag ? y : x).getUserPointer());
    if (c.body == &body) return false;
    if (body.applied.kinematic && !c.trigger) return false;
    return AnyChildCollides(body, c.layer);
  }
  return false;
}

std::vector<PhysicsWorld::Simulation::Touch> PhysicsWorld::Simulation::CollectTouches() {
  std::vector<Touch> touches;
  btDispatcher& d = dispatcher;
  for (int m = 0; m < d.getNumManifolds(); ++m) {
    const btPersistentManifold& manifold = *d.getManifoldByIndexInternal(m);
    for (int p = 0; p < manifold.getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold.getContactPoint(p);
      if (point.getDistance() > 0.0f) continue;
      ColliderRecord* a = ColliderAt(manifold.getBody0(), point.m_index0);
      ColliderRecord* b = ColliderAt(manifold.getBody1(), point.m_index1);
      if (!a || !b || a == b) continue;
      if (CreatedBefore(*b, *a)) std::swap(a, b);
      // A manifold's points mostly name the same pair.
      if (!touches.empty() && touches.back().a == a && touches.back().b == b) continue;
      touches.push_back({a, b});
    }
  }
  auto before = [](const Touch& x, const Touch& y) {
    if (x.a != y.a) return CreatedBefore(*x.a, *y.a);
    return x.b != y.b && CreatedBefore(*x.b, *y.b);
  };
  std::sort(touches.begin(), touches.end(), before);
  touches.erase(std::unique(touches.begin(), touches.end(),
                            [](const Touch& x, const Touch& y) { return x.a == y.a && x.b == y.b; }),
                touches.end());
  return touches;
}

PhysicsWorld::Simulation::PairId PhysicsWorld::Simulation::IdOf(const Touch& t) {
  return std::minmax(t.a->sequence, t.b->sequence);
}

// Pairs in contact now that were not in the previous step, with a trigger among them.
std::vector<PhysicsWorld::Simulation::Beginning> PhysicsWorld::Simulation::DiffTouches(
    const std::vector<Touch>& touches) {
  std::vector<Beginning> begun;
  std::vector<PairId> now;
  now.reserve(touches.size());
  for (const Touch& t : touches) {
    const PairId id = IdOf(t);
    now.push_back(id);
    if (std::binary_search(inContact.begin(), inContact.end(), id)) continue;
    if (!t.a->trigger && !t.b->trigger) continue;
    // The trigger side first; with two triggers, the side created first.
    const bool aFirst = t.a->trigger;
    const ColliderRecord& first = aFirst ? *t.a : *t.b;
    const ColliderRecord& second = aFirst ? *t.b : *t.a;
    begun.push_back({first.collider, first.body ? first.body->body : nullptr, second.collider,
                     second.body ? second.body->body : nullptr});
  }
  std::sort(now.begin(), now.end());
  inContact = std::move(now);
  return begun;
}

void PhysicsWorld::Simulation::Tell(Collider& side, Body* sideBody, Collider& other) {
  for (Component* listener : Listeners(side, sideBody))
    if (listener->IsActiveAndEnabled()) listener->OnTriggerBegin(other);
}

// --- Layers ------------------------------------------------------------------------------

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  CheckLayer(a);
  CheckLayer(b);
  if (LayersCollide(a, b) == collide) return;
  auto& masks = sim_->layerMasks;
  if (collide) {
    masks[a] |= 1u << b;
    masks[b] |= 1u << a;
  } else {
    masks[a] &= ~(1u << b);
    masks[b] &= ~(1u << a);
  }
  sim_->matrixChanged = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  CheckLayer(a);
  CheckLayer(b);
  return sim_->LayersCollide(a, b);
}

}  // namespace platform
