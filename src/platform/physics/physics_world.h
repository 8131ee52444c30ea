#pragma once
// The physics world of the loaded scene: rigid bodies, colliders, triggers and queries, on one
// single-threaded Bullet world.
//
// The object transforms are the truth between steps. Before each step every body and collider
// takes its pose from its object; after it, dynamic bodies write their pose back (rotation too,
// unless frozen). Between steps a query first brings over what moved since the last step or
// query. Trigger-begin reports follow the step: a pair of colliders in contact now
// (a manifold point at distance <= 0) that was not in contact in the previous step begins, and
// when one of the two is a trigger both sides hear of it, the trigger side first.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Engine;
class Body;
class Collider;
class Joint;

/// The first collider a ray meets.
struct RayHit {
  /// Where the ray meets the collider [world units].
  Vec3 point{0.0f};
  /// Surface normal at `point`, facing the ray's origin.
  Vec3 normal{0.0f};
  /// From the ray's origin to `point` [world units].
  float distance = 0.0f;
  Collider* collider = nullptr;
};

class PhysicsWorld {
 public:
  /// Gravity of every body that uses it [world units per second squared].
  static constexpr Vec3 kGravity{0.0f, -9.81f, 0.0f};
  /// The most Bullet objects that take part at once: a body with its solid colliders is one,
  /// a trigger or a static collider one each. Taking part beyond it throws std::length_error.
  static constexpr int kMostObjects = 4096;

  /// An empty world for the scene `engine` is loading.
  explicit PhysicsWorld(Engine& engine);
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  ~PhysicsWorld();

  /// One fixed step of `seconds`, then the trigger-begin reports of that step.
  void Step(float seconds);

  // --- Layers ---------------------------------------------------------------------------
  /// Whether colliders on layers `a` and `b` (0..31) touch at all; every pair does by default.
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // --- Queries (they see the transforms as they are now, also between steps) ------------
  /// Project-wide: the queries below also find trigger colliders (on by default).
  bool queriesHitTriggers = true;
  /// Whether any collider on a layer of `layerMask` overlaps the sphere [world units].
  bool CheckSphere(Vec3 centre, float radius, std::uint32_t layerMask) const;
  /// Every collider on a layer of `layerMask` overlapping the sphere, in creation order.
  std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, std::uint32_t layerMask) const;
  /// The nearest collider on a layer of `layerMask` along the ray, within `maxDistance`.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
               RayHit* hit = nullptr) const;

  /// While one lives, its owner promises that nothing moves: no transform is written and no
  /// collider changes shape. Queries then take the scene over once, not one by one: for a
  /// planner that tries many ways ahead between two frames. A physics step, and any change the
  /// engine sees (activity, layers, the hierarchy, a body or collider added or removed), still
  /// count. The plain path ignores it.
  class StillQueries {
   public:
    explicit StillQueries(PhysicsWorld& world);
    ~StillQueries();
    StillQueries(const StillQueries&) = delete;
    StillQueries& operator=(const StillQueries&) = delete;

   private:
    PhysicsWorld& world_;
  };

  // --- The plain path (a reference) ----------------------------------------------------
  /// The plain path remembers nothing from one step or query to the next: it takes every pose
  /// afresh from the transforms, looks every body up again and brings every bound up to date.
  /// The default path keeps what did not change. Both build the same Bullet world to the bit,
  /// so they play the same match; the plain one is what the default one is checked against.
  void SetPlainSync(bool plain);
  bool plainSync() const;

 private:
  friend class Body;
  friend class Collider;
  friend class Joint;
  struct Simulation;

  void AddBody(Body& body);
  void RemoveBody(Body& body);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddJoint(Joint& joint);
  void RemoveJoint(Joint& joint);

  std::unique_ptr<Simulation> sim_;
};

}  // namespace platform
