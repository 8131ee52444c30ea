// Queries on the physics world (overlap spheres and ray casts) and what they keep between
// calls: the world brought up to date before a query (or once while the scene is held still),
// the lists of Bullet objects by layer, and the bounds each candidate was last found at.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace physics_detail;

namespace {

// The farthest a ray looks when asked for an endless one [world units].
constexpr float kLongestRay = 1.0e6f;

}  // namespace

void PhysicsWorld::Simulation::PrepareQuery() {
  // Held still, the scene was taken over by the first query and has not changed since; what
  // the engine sees change (activity, layers, the hierarchy, records) still counts.
  const std::uint64_t seen = engine.activityVersion() + structureVersion;
  if (stillHolds > 0 && stillTaken && stillSeen == seen && !plain) return;
  // The default path reads the poses of what a query looks at as it looks (TakeOver); a
  // refresh and the plain path read them all.
  if (PoseTableStale()) ListPoses();
  const bool refresh = NeedsRefresh();
  if (plain || refresh) ReadPoses();
  if (refresh) Refresh();
  if (plain) SyncPoses(true);
  if (stillHolds > 0) ++stillPeriod;
  stillTaken = stillHolds > 0;
  stillSeen = engine.activityVersion() + structureVersion;
}

// A query runs on a world made to match the scene's activity (PrepareQuery), so a collider
// that takes part is active and enabled.
bool PhysicsWorld::Simulation::Accepts(const ColliderRecord* c, std::uint32_t layerMask,
                                       bool hitTriggers) {
  if (!c || c->placement == Placement::None) return false;
  const Collider& collider = *c->collider;
  if (!((layerMask >> collider.object().layer()) & 1u)) return false;
  return hitTriggers || !collider.isTrigger();
}

// Whether a Bullet object holds any collider a query could accept, before the exact test.
bool PhysicsWorld::Simulation::MayAccept(const btCollisionObject& object, std::uint32_t layerMask,
                                         bool hitTriggers) {
  if (object.getUserIndex() == kColliderTag)
    return Accepts(static_cast<const ColliderRecord*>(object.getUserPointer()), layerMask,
                   hitTriggers);
  if (object.getUserIndex() != kBodyTag) return false;
  for (const ColliderRecord* child : static_cast<const BodyRecord*>(object.getUserPointer())->children)
    if (Accepts(child, layerMask, hitTriggers)) return true;
  return false;
}

struct PhysicsWorld::Simulation::SphereProbe : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  std::uint32_t layerMask = 0;
  bool hitTriggers = true;
  std::vector<ColliderRecord*> found;

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int,
                           int index0, const btCollisionObjectWrapper* w1, int,
                           int index1) override {
    if (point.getDistance() > 0.0f) return 0.0f;
    const bool probeFirst = w0->getCollisionObject() == probe;
    ColliderRecord* c = probeFirst ? ColliderAt(w1->getCollisionObject(), index1)
                                   : ColliderAt(w0->getCollisionObject(), index0);
    if (Accepts(c, layerMask, hitTriggers)) found.push_back(c);
    return 0.0f;
  }
};

// The Bullet objects in the world that hold a collider on each layer, as the objects' layers
// are now; listed again when what is in the world or any activity or layer changes.
void PhysicsWorld::Simulation::ListOnLayers() {
  const std::uint64_t activity = engine.activityVersion();
  if (onLayersAt == worldVersion && onLayersActivity == activity &&
      onLayersStructure == structureVersion)
    return;
  for (auto& list : onLayers) list.clear();
  const auto add = [this](int layer, btCollisionObject* object) {
    auto& list = onLayers[static_cast<std::size_t>(layer)];
    if (list.empty() || list.back() != object) list.push_back(object);
  };
  for (auto& b : bodies)
    if (b->inWorld)
      for (const ColliderRecord* child : b->children) add(child->collider->object().layer(), b->rigid.get());
  for (auto& c : colliders)
    if (c->standaloneInWorld) add(c->collider->object().layer(), c->standalone.get());
  onLayersAt = worldVersion;
  onLayersActivity = activity;
  onLayersStructure = structureVersion;
  ++onLayersListing;
}

// The objects a query on `layerMask` may meet, in the world's order, so that the first of two
// equally near hits is the same one on both paths: the plain path takes every object in the
// world, the default one those holding a collider on a layer asked for.
const std::vector<btCollisionObject*>& PhysicsWorld::Simulation::Candidates(
    std::uint32_t layerMask) {
  candidates.clear();
  if (plain) {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) candidates.push_back(objects[i]);
    return candidates;
  }
  ListOnLayers();
  // The world's order changes only as objects join or leave it, which lists the layers again.
  const auto kept = std::find_if(candidateLists.begin(), candidateLists.end(),
                                 [layerMask](const CandidateList& l) { return l.layerMask == layerMask; });
  if (kept != candidateLists.end() && kept->listing == onLayersListing) return kept->objects;
  for (std::uint32_t layers = layerMask; layers; layers &= layers - 1)
    for (btCollisionObject* object : onLayers[static_cast<std::size_t>(std::countr_zero(layers))])
      candidates.push_back(object);
  std::sort(candidates.begin(), candidates.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
    return x->getWorldArrayIndex() < y->getWorldArrayIndex();
  });
  // A body with colliders on two of the layers asked for is tested once.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  CandidateList& list = kept != candidateLists.end() ? *kept : candidateLists.emplace_back();
  list.layerMask = layerMask;
  list.listing = onLayersListing;
  list.objects.swap(candidates);
  return list.objects;
}

// A candidate the query looks at, its pose brought over (the plain path took every pose
// already), and its bound as it stands now (the plain path works it out afresh).
// Held still, an object taken over once in the period is already where the scene holds it.
const PhysicsWorld::Simulation::QueryBound& PhysicsWorld::Simulation::TakeOver(
    btCollisionObject& object) {
  QueryBound* bound;
  if (object.getUserIndex() == kBodyTag) {
    BodyRecord& b = *static_cast<BodyRecord*>(object.getUserPointer());
    if (!plain && !(stillTaken && b.takenIn == stillPeriod)) {
      ReadPoseAndAbove(b.node);
      for (const ColliderRecord* child : b.children) ReadPoseAndAbove(child->node);
      SyncBody(b, true);
      b.takenIn = stillPeriod;
    }
    bound = &b.bound;
  } else {
    ColliderRecord& c = *static_cast<ColliderRecord*>(object.getUserPointer());
    if (!plain && !(stillTaken && c.takenIn == stillPeriod)) {
      ReadPoseAndAbove(c.node);
      SyncStandalone(c, true);
      c.takenIn = stillPeriod;
    }
    bound = &c.bound;
  }
  if (plain || !bound->fresh) {
    object.getCollisionShape()->getAabb(object.getWorldTransform(), bound->lo, bound->hi);
    bound->fresh = !plain;
  }
  return *bound;
}

// Every collider the sphere meets: only objects whose bounds meet the sphere's can touch it,
// and each is tested as Bullet's own sphere test does.
std::vector<PhysicsWorld::Simulation::ColliderRecord*> PhysicsWorld::Simulation::Overlap(
    Vec3 centre, float radius, std::uint32_t layerMask, bool hitTriggers, bool stopAtFirst) {
  PrepareQuery();
  probeSphere.setUnscaledRadius(std::max(radius, kMinExtent));
  probe.setCollisionShape(&probeSphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  btVector3 lo, hi;
  probeSphere.getAabb(probe.getWorldTransform(), lo, hi);
  SphereProbe callback;
  callback.probe = &probe;
  callback.layerMask = layerMask;
  callback.hitTriggers = hitTriggers;
  for (btCollisionObject* object : Candidates(layerMask)) {
    if (stopAtFirst && !callback.found.empty()) break;
    const QueryBound& bound = TakeOver(*object);
    if (!TestAabbAgainstAabb2(lo, hi, bound.lo, bound.hi)) continue;
    if (!MayAccept(*object, layerMask, hitTriggers)) continue;
    world.contactPairTest(&probe, object, callback);
  }
  std::vector<ColliderRecord*> found = std::move(callback.found);
  std::sort(found.begin(), found.end(),
            [](const ColliderRecord* x, const ColliderRecord* y) { return CreatedBefore(*x, *y); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

struct PhysicsWorld::Simulation::RayProbe : btCollisionWorld::RayResultCallback {
  std::uint32_t layerMask = 0;
  bool hitTriggers = true;
  ColliderRecord* collider = nullptr;
  btVector3 normal{0, 0, 0};

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorld) override {
    const int child = hit.m_localShapeInfo ? hit.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRecord* c = ColliderAt(hit.m_collisionObject, child);
    if (!Accepts(c, layerMask, hitTriggers)) return m_closestHitFraction;
    m_closestHitFraction = hit.m_hitFraction;
    m_collisionObject = hit.m_collisionObject;
    collider = c;
    normal = normalInWorld ? hit.m_hitNormalLocal
                           : hit.m_collisionObject->getWorldTransform().getBasis() *
                                 hit.m_hitNormalLocal;
    return hit.m_hitFraction;
  }
};

bool PhysicsWorld::Simulation::Ray(Vec3 origin, Vec3 direction, float maxDistance,
                                   std::uint32_t layerMask, bool hitTriggers, RayHit* hit) {
  const Vec3 unit = NormalizedOrZero(direction);
  if (unit == Vec3(0.0f) || !(maxDistance > 0.0f)) return false;
  const float length = std::min(maxDistance, kLongestRay);
  PrepareQuery();
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * length);
  const btTransform fromPose(btQuaternion::getIdentity(), from);
  const btTransform toPose(btQuaternion::getIdentity(), to);
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  RayProbe callback;
  callback.layerMask = layerMask;
  callback.hitTriggers = hitTriggers;
  // The default sub-simplex cast misses a box when the ray starts on its surface (a walk
  // point at floor height); the GJK cast finds it at distance 0.
  callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  for (btCollisionObject* object : Candidates(layerMask)) {
    // Nothing is nearer than a hit where the ray starts.
    if (callback.m_closestHitFraction == 0.0f) break;
    const QueryBound& bound = TakeOver(*object);
    if (!TestAabbAgainstAabb2(lo, hi, bound.lo, bound.hi)) continue;
    if (!MayAccept(*object, layerMask, hitTriggers)) continue;
    btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                    object->getWorldTransform(), callback);
  }
  if (!callback.collider) return false;
  if (hit) {
    hit->distance = callback.m_closestHitFraction * length;
    hit->point = origin + unit * hit->distance;
    hit->normal = NormalizedOrZero(ToVec3(callback.normal));
    hit->collider = callback.collider->collider;
  }
  return true;
}

// --- PhysicsWorld's queries --------------------------------------------------------------

PhysicsWorld::StillQueries::StillQueries(PhysicsWorld& world) : world_(world) {
  ++world_.sim_->stillHolds;
}

PhysicsWorld::StillQueries::~StillQueries() {
  if (--world_.sim_->stillHolds == 0) world_.sim_->stillTaken = false;
}

bool PhysicsWorld::CheckSphere(Vec3 centre, float radius, std::uint32_t layerMask) const {
  return !sim_->Overlap(centre, radius, layerMask, queriesHitTriggers, true).empty();
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 centre, float radius,
                                                   std::uint32_t layerMask) const {
  std::vector<Collider*> result;
  for (auto* c : sim_->Overlap(centre, radius, layerMask, queriesHitTriggers, false))
    result.push_back(c->collider);
  return result;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                           std::uint32_t layerMask, RayHit* hit) const {
  return sim_->Ray(origin, direction, maxDistance, layerMask, queriesHitTriggers, hit);
}

}  // namespace platform
