// Poses in the physics world: the table of world placements worked out from the object
// transforms (the truth between steps), and syncing them into the Bullet world: body and
// collider poses, compound children, and the bounds of static colliders that moved.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace physics_detail;
// The table lists the objects of the records there are now, under the hierarchy as it is
// now; it is made again when either changes. Entries of objects that stay keep what they
// were worked out from.
bool PhysicsWorld::Simulation::PoseTableStale() const {
  return posesListedAt != structureVersion || posesTreeAt != engine.treeVersion();
}

void PhysicsWorld::Simulation::PoseSlots::Reset(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  slots_.assign(size, {nullptr, -1});
  count_ = 0;
}

std::size_t PhysicsWorld::Simulation::PoseSlots::SlotOf(const Object* object) const {
  // Fibonacci hashing of the address; objects are at least 16 bytes apart.
  const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object)) >> 4;
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

int PhysicsWorld::Simulation::PoseSlots::Find(const Object* object) const {
  for (std::size_t i = SlotOf(object);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i].first == object) return slots_[i].second;
    if (!slots_[i].first) return -1;
  }
}

void PhysicsWorld::Simulation::PoseSlots::Add(const Object* object, int entry) {
  // At most half full, so that a look-up soon meets an empty slot.
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<std::pair<const Object*, int>> old(2 * slots_.size(), {nullptr, -1});
    old.swap(slots_);
    for (const auto& [o, e] : old)
      if (o) Place(o, e);
  }
  Place(object, entry);
  ++count_;
}

void PhysicsWorld::Simulation::PoseSlots::Place(const Object* object, int entry) {
  std::size_t i = SlotOf(object);
  while (slots_[i].first) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = {object, entry};
}

int PhysicsWorld::Simulation::Listed(const Object& object) {
  if (const int at = listedSlots.Find(&object); at >= 0) return at;
  const int above = object.parent() ? Listed(*object.parent()) : -1;
  PoseNode node;
  if (const int was = keptSlots.Find(&object); was >= 0) node = keptNodes[static_cast<std::size_t>(was)];
  node.object = &object;
  node.transform = &object.transform();
  node.above = above;
  // Under another parent the world placement is worked out again.
  if (node.parent != object.parent()) node.version = 0;
  poseNodes.push_back(node);
  const int at = static_cast<int>(poseNodes.size()) - 1;
  listedSlots.Add(&object, at);
  return at;
}

void PhysicsWorld::Simulation::ListPoses() {
  // Objects are compared by address only: one destroyed since the last listing may share its
  // address with a new one, whose entry then starts from the old numbers and is worked out
  // again at once unless its local placement and parent are the same too, which gives the
  // same world placement anyway.
  keptNodes.swap(poseNodes);
  poseNodes.clear();
  keptSlots.Reset(keptNodes.size());
  for (std::size_t i = 0; i < keptNodes.size(); ++i)
    keptSlots.Add(keptNodes[i].object, static_cast<int>(i));
  listedSlots.Reset(std::max(keptNodes.size(), bodies.size() + colliders.size() + joints.size()));
  for (auto& b : bodies) b->node = Listed(b->body->object());
  for (auto& c : colliders) c->node = Listed(c->collider->object());
  for (auto& j : joints) j->node = Listed(j->joint->object());
  posesListedAt = structureVersion;
  posesTreeAt = engine.treeVersion();
}

// Whether the transform still holds the local placement the entry was worked out from, compared
// as numbers are (0 and -0 are the same, NaN is never the same), all ten at once.
bool PhysicsWorld::Simulation::SamePlacement(const PoseNode& n, const Transform& t) {
  const Vec3& p = t.localPosition;
  const Quat& r = t.localRotation;
  const Vec3& s = t.localScale;
#if defined(__SSE2__)
  const __m128 a = _mm_cmpeq_ps(_mm_setr_ps(p.x, p.y, p.z, r.x),
                                _mm_setr_ps(n.localPosition.x, n.localPosition.y,
                                            n.localPosition.z, n.localRotation.x));
  const __m128 b = _mm_cmpeq_ps(_mm_setr_ps(r.y, r.z, r.w, s.x),
                                _mm_setr_ps(n.localRotation.y, n.localRotation.z,
                                            n.localRotation.w, n.localScale.x));
  const __m128 c = _mm_cmpeq_ps(_mm_setr_ps(s.y, s.z, s.z, s.z),
                                _mm_setr_ps(n.localScale.y, n.localScale.z, n.localScale.z,
                                            n.localScale.z));
  return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(a, b), c)) == 0xF;
#else
  return n.localPosition == p && n.localRotation == r && n.localScale == s;
#endif
}

// A pass: the poses as the transforms hold them now.
void PhysicsWorld::Simulation::ReadPoses() {
  if (PoseTableStale()) ListPoses();
  if (plain) {
    ReadPosesAfresh();
    return;
  }
  // Parents come before their children in the table.
  for (PoseNode& n : poseNodes) ReadPose(n);
}

// One entry and those above it, for a query that looks at one object: entries it does not
// look at wait for the next pass.
void PhysicsWorld::Simulation::ReadPoseAndAbove(int node) {
  PoseNode& n = poseNodes[static_cast<std::size_t>(node)];
  if (n.above >= 0) ReadPoseAndAbove(n.above);
  ReadPose(n);
}

// The entry's pose, worked out again if its parent's or its own local placement changed.
void PhysicsWorld::Simulation::ReadPose(PoseNode& n) {
  const PoseNode* above = n.above >= 0 ? &poseNodes[static_cast<std::size_t>(n.above)] : nullptr;
  const Transform& t = *n.transform;
  const bool same = n.version != 0 && (!above || n.parentVersion == above->version) &&
                    SamePlacement(n, t);
  if (same) return;
  const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition) *
                     glm::mat4_cast(t.localRotation) * glm::scale(Mat4(1.0f), t.localScale);
  WorldPose& w = n.pose;
  if (above) {
    const WorldPose& p = above->pose;
    w.matrix = p.matrix * local;
    w.position = Vec3(p.matrix * glm::vec4(t.localPosition, 1.0f));
    w.rotation = glm::normalize(p.rotation * t.localRotation);
    w.scale = p.scale * t.localScale;
  } else {
    w.matrix = local;
    w.position = t.localPosition;
    w.rotation = t.localRotation;
    w.scale = t.localScale;
  }
  n.parent = n.object->parent();
  n.parentVersion = above ? above->version : 0;
  n.localPosition = t.localPosition;
  n.localRotation = t.localRotation;
  n.localScale = t.localScale;
  n.version = ++poseVersions;
}

// The plain path: every pose from the transform's own arithmetic, each counting as moved.
void PhysicsWorld::Simulation::ReadPosesAfresh() {
  for (PoseNode& n : poseNodes) {
    const Transform& t = n.object->transform();
    n.pose.matrix = t.LocalToWorld();
    n.pose.position = t.Position();
    n.pose.rotation = t.Rotation();
    n.pose.scale = t.LossyScale();
    n.parent = n.object->parent();
    n.parentVersion = n.above >= 0 ? NodeAt(n.above).version : 0;
    n.localPosition = t.localPosition;
    n.localRotation = t.localRotation;
    n.localScale = t.localScale;
    n.version = ++poseVersions;
  }
}

btTransform PhysicsWorld::Simulation::BodyPose(const BodyRecord& body) const {
  const WorldPose& w = NodeAt(body.node).pose;
  return Pose(w.position, w.rotation);
}

btTransform PhysicsWorld::Simulation::ColliderPose(const ColliderRecord& c) const {
  const WorldPose& w = NodeAt(c.node).pose;
  return Pose(Vec3(w.matrix * glm::vec4(c.collider->centre, 1.0f)), w.rotation);
}

// Poses from the object transforms, the truth between steps. A step takes every pose; a query
// takes only those of the objects it may meet that moved since the last pass (the plain path:
// every pose). Bounds are the step's alone: a query works out the bounds it needs, so the
// broadphase goes through the same changes whatever was asked between two steps.
void PhysicsWorld::Simulation::SyncPoses(bool betweenSteps) {
  for (auto& b : bodies)
    if (b->inWorld) SyncBody(*b, betweenSteps);
  for (auto& c : colliders)
    if (c->standaloneInWorld) SyncStandalone(*c, betweenSteps);
}

void PhysicsWorld::Simulation::SyncBody(BodyRecord& b, bool betweenSteps) {
  const PoseNode& bodyPose = NodeAt(b.node);
  const bool bodyStill = betweenSteps && bodyPose.version == b.syncedVersion;
  b.syncedVersion = bodyPose.version;
  bool childrenStill = true;
  for (ColliderRecord* child : b.children) childrenStill = Still(*child) && childrenStill;
  if (bodyStill && childrenStill) return;
  const btTransform pose = Pose(bodyPose.pose.position, bodyPose.pose.rotation);
  if (!bodyStill) {
    if (!(pose == b.rigid->getWorldTransform())) b.bound.fresh = false;
    b.rigid->setWorldTransform(pose);
  }
  const btTransform toBody = pose.inverse();
  bool reshaped = false;
  for (std::size_t i = 0; i < b.children.size(); ++i) {
    ColliderRecord& child = *b.children[i];
    const btTransform local = toBody * ColliderPose(child);
    if (local == b.compound->getChildTransform(static_cast<int>(i))) continue;
    b.compound->updateChildTransform(static_cast<int>(i), local, false);
    reshaped = true;
  }
  if (reshaped) {
    b.compound->recalculateLocalAabb();
    b.bound.fresh = false;
  }
}

void PhysicsWorld::Simulation::SyncStandalone(ColliderRecord& c, bool betweenSteps) {
  if (Still(c) && betweenSteps) return;
  const btTransform pose = ColliderPose(c);
  if (!(pose == c.standalone->getWorldTransform())) c.bound.fresh = false;
  c.standalone->setWorldTransform(pose);
}

// The bound a step gives an object: its shape's, with Bullet's contact margin around it.
void PhysicsWorld::Simulation::StepBound(const btCollisionObject& object, btVector3& lo,
                                         btVector3& hi) {
  object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                         gContactBreakingThreshold);
  lo -= margin;
  hi += margin;
}

bool PhysicsWorld::Simulation::SameBound(const btVector3& a, const btVector3& b) {
  return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// A sleeping (static) collider's bound is left alone by the step; one that moved brings it over
// here, before the step, in creation order. Whether it moved is told by its bound against the
// broadphase's, which is what the plain path asks of every one; the default path asks only
// those whose pose changed since.
void PhysicsWorld::Simulation::UpdateStaticBounds() {
  for (auto& record : colliders) {
    ColliderRecord& c = *record;
    if (!c.standaloneInWorld || c.body) continue;
    if (!plain && BoundStill(c)) continue;
    NoteBound(c);
    btVector3 lo, hi;
    StepBound(*c.standalone, lo, hi);
    const btBroadphaseProxy& proxy = *c.standalone->getBroadphaseHandle();
    if (SameBound(lo, proxy.m_aabbMin) && SameBound(hi, proxy.m_aabbMax)) continue;
    world.updateSingleAabb(c.standalone.get());
  }
}

bool PhysicsWorld::Simulation::BoundStill(const ColliderRecord& c) const {
  return NodeAt(c.node).version == c.boundVersion && c.collider->centre == c.boundCentre;
}

void PhysicsWorld::Simulation::NoteBound(ColliderRecord& c) {
  c.boundVersion = NodeAt(c.node).version;
  c.boundCentre = c.collider->centre;
}

// Whether a collider's object and centre are where the last pass left them; notes them now.
bool PhysicsWorld::Simulation::Still(ColliderRecord& c) {
  const std::uint64_t version = NodeAt(c.node).version;
  const Vec3 centre = c.collider->centre;
  const bool still = version == c.syncedVersion && centre == c.syncedCentre;
  c.syncedVersion = version;
  c.syncedCentre = centre;
  return still;
}

}  // namespace platform
