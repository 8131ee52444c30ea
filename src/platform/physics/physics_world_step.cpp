// The physics world's fixed step: the scene's poses and changes taken over, the game's
// velocities, forces and drives pushed in (waking what sleeps), one Bullet step, the dynamic
// bodies' poses and velocities written back to their objects, then the trigger reports.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace physics_detail;

namespace {

Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace

// A driven body keeps its velocity through the step: no damping, and no friction with what
// it touches (friction combines by product, so one side at 0 is enough).
void PhysicsWorld::Simulation::ApplyDrive(BodyRecord& b, bool driven) {
  if (driven == b.drivenApplied) return;
  b.rigid->setDamping(driven ? 0.0f : b.applied.linearDamping, b.applied.angularDamping);
  b.rigid->setFriction(driven ? 0.0f : kBodyFriction);
  b.drivenApplied = driven;
}

void PhysicsWorld::Simulation::PushMotion() {
  for (auto& b : bodies) {
    if (!b->inWorld || b->applied.kinematic) continue;
    Body& body = *b->body;
    if (!b->rigid->isActive() && WakesUp(*b)) b->rigid->activate();
    ApplyDrive(*b, body.driven_);
    b->rigid->setLinearVelocity(ToBt(body.velocity_));
    b->rigid->setAngularVelocity(b->applied.freezeRotation ? btVector3(0, 0, 0)
                                                           : ToBt(body.angularVelocity_));
    b->rigid->applyCentralForce(ToBt(body.pendingForce_));
  }
}

// A sleeping body wakes when the game drives it, sets it moving, pushes it or moves it.
bool PhysicsWorld::Simulation::WakesUp(const BodyRecord& b) {
  const Body& body = *b.body;
  const Transform& t = body.object().transform();
  const bool spun = !b.applied.freezeRotation && body.angularVelocity_ != Vec3(0.0f);
  return body.driven_ || body.velocity_ != Vec3(0.0f) || spun ||
         body.pendingForce_ != Vec3(0.0f) || !b.pulled || t.localPosition != b.pulledPosition ||
         t.localRotation != b.pulledRotation;
}

int PhysicsWorld::Simulation::Depth(const Object& object) {
  int depth = 0;
  for (const Object* o = object.parent(); o; o = o->parent()) ++depth;
  return depth;
}

// Dynamic bodies write their pose back, parents before children, so a child's world pose is
// not shifted again by its parent's move.
void PhysicsWorld::Simulation::PullMotion() {
  std::vector<std::pair<int, BodyRecord*>> order;
  for (auto& b : bodies) {
    b->body->pendingForce_ = Vec3(0.0f);
    b->body->driven_ = false;
    if (b->inWorld && !b->applied.kinematic) order.emplace_back(Depth(b->body->object()), b.get());
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [depth, b] : order) {
    b->bound.fresh = false;
    Body& body = *b->body;
    const btRigidBody& rigid = *b->rigid;
    body.velocity_ = ToVec3(rigid.getLinearVelocity());
    body.angularVelocity_ = ToVec3(rigid.getAngularVelocity());
    Transform& t = body.object().transform();
    t.SetPosition(ToVec3(rigid.getWorldTransform().getOrigin()));
    if (!b->applied.freezeRotation) t.SetRotation(ToQuat(rigid.getWorldTransform().getRotation()));
    b->pulled = true;
    b->pulledPosition = t.localPosition;
    b->pulledRotation = t.localRotation;
  }
}

void PhysicsWorld::Simulation::Step(float seconds) {
  stillTaken = false;
  ReadPoses();
  Refresh();
  SyncPoses(false);
  UpdateStaticBounds();
  PushMotion();
  world.stepSimulation(seconds, 0);
  PullMotion();
  const std::vector<Beginning> begun = DiffTouches(CollectTouches());
  for (const Beginning& b : begun) {
    Tell(*b.first, b.firstBody, *b.second);
    Tell(*b.second, b.secondBody, *b.first);
  }
}

void PhysicsWorld::Step(float seconds) { sim_->Step(seconds); }

}  // namespace platform
