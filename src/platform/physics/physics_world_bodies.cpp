// Bodies, colliders and joints in the physics world: adding and removing their records, the
// Bullet shape each collider gets, joining and leaving the Bullet world (standalone colliders,
// rigid bodies built from their compounds, joints' constraints), and the refresh that makes the
// Bullet world match what the scene asks for (activity, layers, triggers, settings).
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace physics_detail;

namespace {

// Bullet filters by groups before asking us; every object is in every group, and the layer
// rules are ours alone.
constexpr int kAllGroups = -1;

// Bullet's default collision margin is 0.04; a thinner box keeps its outer size with a margin
// of at most half its smallest half extent.
constexpr float kBoxMargin = 0.04f;

// The rotation that turns `from` onto `to` (both unit length).
Quat FromTo(Vec3 from, Vec3 to) {
  const float d = glm::dot(from, to);
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(kWorldUp, from);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kWorldRight, from);
    return AngleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vec3 c = glm::cross(from, to);
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

}  // namespace

// --- Shapes ------------------------------------------------------------------------------

PhysicsWorld::Simulation::ShapeKey PhysicsWorld::Simulation::KeyOf(ColliderRecord& c) {
  const ColliderShape s = c.collider->shape();
  const Vec3 scale = glm::abs(NodeAt(c.node).pose.scale);
  ShapeKey key;
  key.kind = s.kind;
  key.axis = 0;
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      key.dims = glm::max(0.5f * glm::abs(s.size) * scale, Vec3(kMinExtent));
      break;
    case ColliderShape::Kind::Sphere:
      key.dims = Vec3(std::max(std::abs(s.radius) * std::max({scale.x, scale.y, scale.z}),
                               kMinExtent),
                      0.0f, 0.0f);
      break;
    case ColliderShape::Kind::Capsule: {
      key.axis = std::clamp(s.axis, 0, 2);
      const float across = std::max(scale[(key.axis + 1) % 3], scale[(key.axis + 2) % 3]);
      const float radius = std::max(std::abs(s.radius) * across, kMinExtent);
      const float length = std::abs(s.height) * scale[key.axis];
      key.dims = Vec3(radius, std::max(length - 2.0f * radius, 0.0f), 0.0f);
      break;
    }
  }
  return key;
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Simulation::MakeShape(const ShapeKey& key) {
  switch (key.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(key.dims));
      const float smallest = std::min({key.dims.x, key.dims.y, key.dims.z});
      box->setMargin(std::min(kBoxMargin, 0.5f * smallest));
      return box;
    }
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(key.dims.x);
    case ColliderShape::Kind::Capsule:
      if (key.axis == 0) return std::make_unique<btCapsuleShapeX>(key.dims.x, key.dims.y);
      if (key.axis == 2) return std::make_unique<btCapsuleShapeZ>(key.dims.x, key.dims.y);
      return std::make_unique<btCapsuleShape>(key.dims.x, key.dims.y);
  }
  return nullptr;
}

// --- Joining and leaving the Bullet world ------------------------------------------------

void PhysicsWorld::Simulation::AddStandalone(ColliderRecord& c) {
  if (!c.standalone) c.standalone = std::make_unique<btCollisionObject>();
  btCollisionObject& object = *c.standalone;
  object.setCollisionShape(c.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object.setCollisionFlags(flags);
  object.setUserIndex(kColliderTag);
  object.setUserPointer(&c);
  object.setWorldTransform(ColliderPose(c));
  // A collider on a body moves with it and is always awake; a static one sleeps. Bullet only
  // pairs two objects when one of them is awake, and two static colliders never pair anyway.
  object.forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  CheckRoom();
  world.addCollisionObject(&object, kAllGroups, kAllGroups);
  // Joining, Bullet takes the bare bound; a step's bound has the contact margin around it.
  world.updateSingleAabb(&object);
  NoteBound(c);
  c.bound.fresh = false;
  c.standaloneInWorld = true;
  ++worldVersion;
}

// The broadphase has a slot for each object up to its most; past it Bullet would reuse one.
void PhysicsWorld::Simulation::CheckRoom() const {
  if (world.getNumCollisionObjects() < PhysicsWorld::kMostObjects) return;
  throw std::length_error("the physics world takes part with at most " +
                          std::to_string(PhysicsWorld::kMostObjects) + " objects at once");
}

void PhysicsWorld::Simulation::RemoveStandalone(ColliderRecord& c) {
  if (!c.standaloneInWorld) return;
  world.removeCollisionObject(c.standalone.get());
  c.standaloneInWorld = false;
  ++worldVersion;
}

void PhysicsWorld::Simulation::RemoveConstraint(JointRecord& j) {
  if (!j.inWorld) return;
  world.removeConstraint(j.constraint.get());
  j.inWorld = false;
}

void PhysicsWorld::Simulation::RemoveFromWorld(BodyRecord& b) {
  for (auto& j : joints)
    if (j->own == &b || j->other == &b) RemoveConstraint(*j);
  if (!b.inWorld) return;
  world.removeRigidBody(b.rigid.get());
  b.inWorld = false;
  ++worldVersion;
}

void PhysicsWorld::Simulation::ClearCompound(BodyRecord& b) {
  for (int i = b.compound->getNumChildShapes() - 1; i >= 0; --i)
    b.compound->removeChildShapeByIndex(i);
  b.children.clear();
}

void PhysicsWorld::Simulation::RebuildBody(BodyRecord& b) {
  RemoveFromWorld(b);
  ClearCompound(b);
  b.dirty = false;
  b.participating = b.wantParticipating;
  b.applied = b.body->settings();
  if (!b.participating) return;
  for (auto& c : colliders)
    if (c->placement == Placement::Child && c->body == &b) b.children.push_back(c.get());
  std::sort(b.children.begin(), b.children.end(),
            [](const ColliderRecord* x, const ColliderRecord* y) { return CreatedBefore(*x, *y); });
  // A kinematic body without a solid collider pushes nothing and nothing pushes it; its
  // triggers stand on their own. It joins the world only to hold a limb's joint.
  if (b.applied.kinematic && b.children.empty() && !HoldsJoint(b)) return;
  const btTransform pose = BodyPose(b);
  const btTransform toBody = pose.inverse();
  for (ColliderRecord* child : b.children)
    b.compound->addChildShape(toBody * ColliderPose(*child), child->shape.get());

  btRigidBody& rigid = *b.rigid;
  const Body::Settings& s = b.applied;
  btVector3 inertia(0.0f, 0.0f, 0.0f);
  int flags = rigid.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (s.kinematic) {
    rigid.setMassProps(0.0f, inertia);
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    if (!b.children.empty() && !s.freezeRotation)
      b.compound->calculateLocalInertia(s.mass, inertia);
    rigid.setMassProps(s.mass, inertia);
  }
  rigid.setCollisionFlags(flags);
  rigid.updateInertiaTensor();
  rigid.setDamping(s.linearDamping, s.angularDamping);
  rigid.setFriction(kBodyFriction);
  b.drivenApplied = false;
  rigid.setAngularFactor(s.freezeRotation ? 0.0f : 1.0f);
  int bodyFlags = rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
  if (!s.useGravity) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
  rigid.setFlags(bodyFlags);
  rigid.setWorldTransform(pose);
  rigid.setInterpolationWorldTransform(pose);
  rigid.setLinearVelocity(s.kinematic ? btVector3(0, 0, 0) : ToBt(b.body->velocity_));
  rigid.setAngularVelocity(s.kinematic || s.freezeRotation ? btVector3(0, 0, 0)
                                                           : ToBt(b.body->angularVelocity_));
  rigid.setInterpolationLinearVelocity(rigid.getLinearVelocity());
  rigid.setInterpolationAngularVelocity(rigid.getAngularVelocity());
  rigid.clearForces();
  CheckRoom();
  world.addRigidBody(&rigid, kAllGroups, kAllGroups);
  if (!s.useGravity) rigid.setGravity(btVector3(0, 0, 0));
  // A kinematic body is always awake, so that what it runs into wakes up; a dynamic one falls
  // asleep once it has rested a while, and wakes when touched, moved or set in motion.
  rigid.forceActivationState(s.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  rigid.setDeactivationTime(0.0f);
  b.pulled = false;
  b.bound.fresh = false;
  b.inWorld = true;
  ++worldVersion;
}

bool PhysicsWorld::Simulation::HoldsJoint(const BodyRecord& b) const {
  return std::any_of(joints.begin(), joints.end(),
                     [&](const auto& j) { return j->acting && j->other == &b; });
}

// The joint's frame in the world: at its object, the twist axis along the frame's x.
btTransform PhysicsWorld::Simulation::JointFrame(const JointRecord& j) const {
  const Joint& joint = *j.joint;
  const WorldPose& w = NodeAt(j.node).pose;
  Vec3 axis = NormalizedOrZero(joint.settings().twistAxis);
  if (axis == Vec3(0.0f)) axis = kWorldRight;
  return Pose(w.position, w.rotation * FromTo(kWorldRight, axis));
}

void PhysicsWorld::Simulation::StartJoint(JointRecord& j) {
  const btTransform frame = JointFrame(j);
  const btTransform inOwn = BodyPose(*j.own).inverse() * frame;
  btRigidBody& other = j.other ? *j.other->rigid : btTypedConstraint::getFixedBody();
  const btTransform inOther = j.other ? BodyPose(*j.other).inverse() * frame : frame;
  j.constraint = std::make_unique<btConeTwistConstraint>(*j.own->rigid, other, inOwn, inOther);
  const Joint::Settings& s = j.joint->settings();
  j.constraint->setLimit(glm::radians(s.swingLimit1), glm::radians(s.swingLimit2),
                         glm::radians(s.twistLimit));
}

// --- Refresh: make the Bullet world match the scene --------------------------------------

// What a look-up along the hierarchy depends on: the objects' parents and components (the
// engine's activity version) and the records there are (the structure version).
bool PhysicsWorld::Simulation::LookedUpNow(std::uint64_t& at) {
  const std::uint64_t now = engine.activityVersion() + structureVersion;
  if (!plain && at == now) return true;
  at = now;
  return false;
}

PhysicsWorld::Simulation::Desire PhysicsWorld::Simulation::Want(ColliderRecord& c) {
  Desire d;
  const Collider& collider = *c.collider;
  // Activity, layers and parents change only with the engine's activity version.
  if (!LookedUpNow(c.lookedUpAt)) {
    c.activeSeen = collider.IsActiveAndEnabled();
    c.layerSeen = collider.object().layer();
    c.attached = c.activeSeen ? collider.attachedBody() : nullptr;
    c.attachedRecord = c.attached ? Find(c.attached) : nullptr;
  }
  d.layer = c.layerSeen;
  d.trigger = collider.isTrigger();
  if (!c.activeSeen) return d;
  if (c.attached) {
    BodyRecord* record = c.attachedRecord;
    if (!record || !record->wantParticipating) return d;
    d.body = record;
  }
  d.placement = (d.body && !d.trigger) ? Placement::Child : Placement::Standalone;
  return d;
}

bool PhysicsWorld::Simulation::SameSettings(const Body::Settings& a, const Body::Settings& b) {
  return a.mass == b.mass && a.kinematic == b.kinematic && a.linearDamping == b.linearDamping &&
         a.angularDamping == b.angularDamping && a.freezeRotation == b.freezeRotation &&
         a.useGravity == b.useGravity;
}

void PhysicsWorld::Simulation::RefreshBodies(bool everything) {
  for (auto& b : bodies) {
    if (!LookedUpNow(b->lookedUpAt)) b->wantParticipating = b->body->IsActiveAndEnabled();
    if (everything || b->wantParticipating != b->participating ||
        !SameSettings(b->applied, b->body->settings()))
      b->dirty = true;
  }
}

void PhysicsWorld::Simulation::RefreshColliders(
    bool everything, std::vector<std::unique_ptr<btCollisionShape>>& retired) {
  for (auto& record : colliders) {
    ColliderRecord& c = *record;
    const Desire d = Want(c);
    const ShapeKey key = d.placement == Placement::None ? c.key : KeyOf(c);
    const bool changed = everything || d.placement != c.placement || d.body != c.body ||
                         d.layer != c.layer || d.trigger != c.trigger || key != c.key ||
                         (d.placement != Placement::None && !c.shape);
    if (!changed) continue;
    RemoveStandalone(c);
    if (c.placement == Placement::Child) c.body->dirty = true;
    if (d.placement == Placement::Child) d.body->dirty = true;
    if (d.placement != Placement::None && (!c.shape || key != c.key)) {
      // The old shape may still sit in a compound until that body is rebuilt below.
      if (c.shape) retired.push_back(std::move(c.shape));
      c.shape = MakeShape(key);
      c.shape->setUserPointer(&c);
      c.key = key;
    }
    c.placement = d.placement;
    c.body = d.body;
    c.layer = d.layer;
    c.trigger = d.trigger;
    if (c.placement == Placement::Standalone) AddStandalone(c);
  }
}

// Which joints act from now on; a joint that starts or stops acting re-adds its own body,
// so the pair between the two limbs is made again under the new rule.
void PhysicsWorld::Simulation::RefreshJoints() {
  for (auto& j : joints) {
    const Body* connected = j->joint->settings().connectedBody;
    // Records come and go, and a connected body is let go, only with the structure version.
    if (!LookedUpNow(j->lookedUpAt)) {
      j->ownBody = j->joint->object().GetComponent<Body>();
      j->ownRecord = Find(j->ownBody);
      j->connectedRecord = Find(connected);
    }
    BodyRecord* own = j->ownRecord;
    BodyRecord* other = j->connectedRecord;
    const bool acting = j->joint->IsActiveAndEnabled() && own && own->wantParticipating &&
                        !own->body->kinematic() && own != other &&
                        (connected ? other && other->wantParticipating : true);
    if (!acting) {
      own = nullptr;
      other = nullptr;
    }
    if (acting == j->acting && own == j->own && other == j->other) continue;
    RemoveConstraint(*j);
    j->constraint.reset();
    if (j->own) j->own->dirty = true;
    if (own) own->dirty = true;
    // The body a limb hangs from may have stayed out of the world until now.
    if (other && !other->inWorld) other->dirty = true;
    j->acting = acting;
    j->own = own;
    j->other = other;
  }
  CountActingJoints();
}

void PhysicsWorld::Simulation::CountActingJoints() {
  actingJoints = std::count_if(joints.begin(), joints.end(), [](const auto& j) { return j->acting; });
}

void PhysicsWorld::Simulation::Refresh() {
  const bool everything = matrixChanged;
  matrixChanged = false;
  structureChanged = false;
  placementsMoved = true;
  std::vector<std::unique_ptr<btCollisionShape>> retired;
  RefreshBodies(everything);
  RefreshColliders(everything, retired);
  RefreshJoints();
  for (auto& b : bodies)
    if (b->dirty) RebuildBody(*b);
  for (auto& j : joints) {
    if (!j->acting || j->inWorld) continue;
    if (!j->constraint) StartJoint(*j);
    // Our pair rules already keep the two limbs apart.
    world.addConstraint(j->constraint.get(), false);
    j->inWorld = true;
  }
}

// Something joined, left or started taking part again since the Bullet world was last made to
// match the scene; layers and trigger flags the queries read from the scene directly.
// The answer stands until activity changes or a refresh moves things.
bool PhysicsWorld::Simulation::NeedsRefresh() {
  if (structureChanged || matrixChanged) return true;
  if (!plain && participationCheckedAt == engine.activityVersion() && !placementsMoved)
    return participationDiffers;
  participationDiffers = false;
  // A collider looked up at this activity version has its answer kept (see Want).
  const std::uint64_t now = engine.activityVersion() + structureVersion;
  for (const auto& c : colliders) {
    const bool active = !plain && c->lookedUpAt == now ? c->activeSeen
                                                       : c->collider->IsActiveAndEnabled();
    if (active != (c->placement != Placement::None)) {
      participationDiffers = true;
      break;
    }
  }
  participationCheckedAt = engine.activityVersion();
  placementsMoved = false;
  return participationDiffers;
}

// --- Adding and removing records ---------------------------------------------------------

void PhysicsWorld::AddBody(Body& body) {
  sim_->NoteStructureChange();
  auto record = std::make_unique<Simulation::BodyRecord>();
  record->body = &body;
  record->sequence = sim_->nextSequence++;
  record->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(body.mass(), nullptr, record->compound.get());
  record->rigid = std::make_unique<btRigidBody>(info);
  record->rigid->setUserIndex(kBodyTag);
  record->rigid->setUserPointer(record.get());
  sim_->bodyIndex[&body] = record.get();
  sim_->bodies.push_back(std::move(record));
}

void PhysicsWorld::RemoveBody(Body& body) {
  sim_->NoteStructureChange();
  Simulation& sim = *sim_;
  Simulation::BodyRecord* record = sim.Find(&body);
  if (!record) return;
  sim.RemoveFromWorld(*record);
  sim.ClearCompound(*record);
  for (auto& j : sim.joints) {
    if (j->own != record && j->other != record) continue;
    sim.RemoveConstraint(*j);
    j->constraint.reset();
    if (j->own && j->own != record) j->own->dirty = true;
    j->acting = false;
    j->own = nullptr;
    j->other = nullptr;
  }
  sim.CountActingJoints();
  for (auto& j : sim.joints)
    if (j->joint->settings_.connectedBody == &body) j->joint->settings_.connectedBody = nullptr;
  for (auto& c : sim.colliders) {
    if (c->body != record) continue;
    sim.RemoveStandalone(*c);
    c->placement = Simulation::Placement::None;
    c->body = nullptr;
  }
  sim.bodyIndex.erase(&body);
  std::erase_if(sim.bodies, [&](const auto& b) { return b.get() == record; });
}

void PhysicsWorld::AddCollider(Collider& collider) {
  sim_->NoteStructureChange();
  auto record = std::make_unique<Simulation::ColliderRecord>();
  record->collider = &collider;
  record->sim = sim_.get();
  record->serial = collider.object().serial();
  record->sequence = sim_->nextSequence++;
  sim_->colliderIndex[&collider] = record.get();
  sim_->colliders.push_back(std::move(record));
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  sim_->NoteStructureChange();
  Simulation& sim = *sim_;
  Simulation::ColliderRecord* record = sim.Find(&collider);
  if (!record) return;
  sim.RemoveStandalone(*record);
  if (record->placement == Simulation::Placement::Child) {
    // The compound must let go of the shape now; the body is rebuilt at the next refresh.
    sim.RemoveFromWorld(*record->body);
    sim.ClearCompound(*record->body);
    record->body->dirty = true;
  }
  sim.colliderIndex.erase(&collider);
  std::erase_if(sim.colliders, [&](const auto& c) { return c.get() == record; });
}

void PhysicsWorld::AddJoint(Joint& joint) {
  sim_->NoteStructureChange();
  auto record = std::make_unique<Simulation::JointRecord>();
  record->joint = &joint;
  sim_->joints.push_back(std::move(record));
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
  sim_->NoteStructureChange();
  Simulation& sim = *sim_;
  auto it = std::find_if(sim.joints.begin(), sim.joints.end(),
                         [&](const auto& j) { return j->joint == &joint; });
  if (it == sim.joints.end()) return;
  sim.RemoveConstraint(**it);
  if ((*it)->own) (*it)->own->dirty = true;
  sim.joints.erase(it);
  sim.CountActingJoints();
}

}  // namespace platform
