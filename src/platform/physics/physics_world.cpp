// The physics world itself: making the Bullet world a scene plays on (its pools, gravity, the
// pair filter and the compound callbacks) and tearing it down, and the switch to the plain path.
// Its parts are in the other physics_world_*.cpp files (see physics_world_impl.h).
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <memory>

#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace physics_detail;

namespace {

// Contact manifolds and pair algorithms Bullet keeps ready in its pools.
constexpr int kPooledManifolds = 512;
constexpr int kPooledAlgorithms = 512;

}  // namespace

PhysicsWorld::Simulation::Simulation(Engine& e) : engine(e) {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  filter.sim = this;
  world.setGravity(ToBt(PhysicsWorld::kGravity));
  // Pairs are processed by their proxies' ids, not by hash order.
  world.getDispatchInfo().m_deterministicOverlappingPairs = true;
  // A step brings up to date the bounds of what is awake: every body, and every collider on
  // one. A static collider sleeps, and the step takes its bound over only when it moved (see
  // UpdateStaticBounds), so the broadphase keeps the arena's fixed parts in its fixed set.
  world.setForceUpdateAllAabbs(false);
  // Bullet's hook for the layer rule between a compound's children is one global; every world
  // installs the same function, which reads the world from the shapes it is given.
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  layerMasks.fill(~0u);
}

PhysicsWorld::Simulation::~Simulation() {
  for (auto& j : joints) RemoveConstraint(*j);
  for (auto& b : bodies) RemoveFromWorld(*b);
  for (auto& c : colliders) RemoveStandalone(*c);
}

// Bullet's pools hold 4096 contact manifolds and as many pair algorithms, several megabytes
// written through at every scene load; an arena keeps a few dozen pairs, and a pool that runs
// out takes more from the heap, so a smaller one changes nothing but the load time.
btDefaultCollisionConstructionInfo PhysicsWorld::Simulation::PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kPooledManifolds;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledAlgorithms;
  return info;
}

// --- PhysicsWorld ------------------------------------------------------------------------

// Bodies and colliders find their world through their engine; the world reads from it only when
// the hierarchy last changed.
PhysicsWorld::PhysicsWorld(Engine& engine) : sim_(std::make_unique<Simulation>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetPlainSync(bool plain) { sim_->plain = plain; }

bool PhysicsWorld::plainSync() const { return sim_->plain; }

}  // namespace platform
