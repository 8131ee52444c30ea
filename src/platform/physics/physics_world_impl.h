#pragma once
// The inside of PhysicsWorld: one Simulation that mirrors the scene's bodies, colliders and
// joints in a single-threaded Bullet world. Only the files that implement it include this
// header, so Bullet's types stay inside the physics folder. The parts of it live in:
//   physics_world.cpp           making and tearing down the Bullet world, the plain path switch
//   physics_world_bodies.cpp    bodies, colliders and joints: adding and removing them, their
//                               shapes, joining and leaving the Bullet world, and the refresh
//                               that makes it match the scene
//   physics_world_poses.cpp     the pose table, and syncing transforms and bounds into Bullet
//   physics_world_contacts.cpp  which layers touch, the pair rules, contact-begin diffing and
//                               the trigger reports
//   physics_world_step.cpp      the fixed step: motion in and out, sleep, driven bodies
//   physics_world_queries.cpp   overlap spheres and ray casts, and the lists they keep
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace platform {

class Object;
class Transform;

// What more than one of the files above needs.
namespace physics_detail {
// Every Bullet object carries one of these in its user index, saying what its user pointer is.
inline constexpr int kColliderTag = 1;
inline constexpr int kBodyTag = 2;

// Smallest extent a volume keeps, so a flattened object still has a thickness [world units].
inline constexpr float kMinExtent = 0.0001f;
// Friction of every body's surfaces: Bullet's own default, which every static collider keeps.
inline constexpr float kBodyFriction = 0.5f;
// The space the broadphase sorts bounds in, either way of the origin [world units]. An arena
// lies well inside it; what falls or flies outside still meets what it touches there, only
// through coarser bounds.
inline constexpr float kBroadphaseAcross = 128.0f;
inline constexpr float kBroadphaseUp = 64.0f;

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 ToVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

inline btTransform Pose(Vec3 position, Quat rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace physics_detail

struct PhysicsWorld::Simulation {
  struct BodyRecord;

  enum class Placement {
    // Takes no part: inactive, disabled, or its body takes no part.
    None,
    // A Bullet object of its own: a static collider, or a trigger (on a body or not).
    Standalone,
    // A child shape of its body's compound: a solid collider on a body.
    Child,
  };

  // A Bullet object's bound as queries last worked it out; a pose or shape taken over since makes
  // it stale.
  struct QueryBound {
    btVector3 lo{0, 0, 0};
    btVector3 hi{0, 0, 0};
    bool fresh = false;
  };

  // The volume a collider has in the world, scale applied.
  struct ShapeKey {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    Vec3 dims{-1.0f};
    int axis = -1;
    bool operator==(const ShapeKey&) const = default;
  };

  struct ColliderRecord {
    Collider* collider = nullptr;
    Simulation* sim = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t sequence = 0;
    std::unique_ptr<btCollisionShape> shape;
    ShapeKey key;
    std::unique_ptr<btCollisionObject> standalone;
    bool standaloneInWorld = false;
    QueryBound bound;
    // What the Bullet world holds now; compared with what the scene asks for at each refresh.
    Placement placement = Placement::None;
    BodyRecord* body = nullptr;
    int layer = 0;
    bool trigger = false;
    // The pose version and centre the Bullet world last took, and those its bound was last
    // looked at for.
    std::uint64_t syncedVersion = 0;
    Vec3 syncedCentre{0.0f};
    std::uint64_t boundVersion = 0;
    Vec3 boundCentre{0.0f};
    // The collider's object in the pose table.
    int node = -1;
    // Whether the collider is active and enabled, its object's layer, attachedBody() and its
    // record, as last looked up (see LookedUpNow).
    bool activeSeen = false;
    int layerSeen = 0;
    Body* attached = nullptr;
    BodyRecord* attachedRecord = nullptr;
    std::uint64_t lookedUpAt = 0;
    // The still period in which a query last took its standalone object over (see TakeOver).
    std::uint64_t takenIn = 0;
  };

  struct BodyRecord {
    Body* body = nullptr;
    std::uint64_t sequence = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    bool inWorld = false;
    QueryBound bound;
    // The local placement the last step wrote to the object: a different one means the game
    // moved the body since.
    bool pulled = false;
    Vec3 pulledPosition{0.0f};
    Quat pulledRotation = IdentityRotation();
    bool participating = false;
    bool wantParticipating = false;
    // When wantParticipating was last looked up (see LookedUpNow).
    std::uint64_t lookedUpAt = 0;
    bool dirty = true;
    Body::Settings applied;
    // Damping and friction are off for this step: the body is driven.
    bool drivenApplied = false;
    // The compound's children, index for index.
    std::vector<ColliderRecord*> children;
    std::uint64_t syncedVersion = 0;
    int node = -1;
    // The still period in which a query last took it over (see TakeOver).
    std::uint64_t takenIn = 0;
  };

  struct JointRecord {
    Joint* joint = nullptr;
    int node = -1;
    // The body on the joint's own object and the records of it and of the connected body, as
    // last looked up (see LookedUpNow).
    Body* ownBody = nullptr;
    BodyRecord* ownRecord = nullptr;
    BodyRecord* connectedRecord = nullptr;
    std::uint64_t lookedUpAt = 0;
    std::unique_ptr<btConeTwistConstraint> constraint;
    bool inWorld = false;
    bool acting = false;
    BodyRecord* own = nullptr;
    BodyRecord* other = nullptr;
  };

  struct PairFilter : btOverlapFilterCallback {
    Simulation* sim = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return sim->ShouldPair(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                             *static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  // One contact of the step between two colliders, `a` created before `b`.
  struct Touch {
    ColliderRecord* a = nullptr;
    ColliderRecord* b = nullptr;
  };

  // A contact that began, as the reports need it even if handlers change things meanwhile.
  struct Beginning {
    Collider* first = nullptr;
    Body* firstBody = nullptr;
    Collider* second = nullptr;
    Body* secondBody = nullptr;
  };

  // What the scene asks of a collider at a refresh.
  struct Desire {
    Placement placement = Placement::None;
    BodyRecord* body = nullptr;
    int layer = 0;
    bool trigger = false;
  };

  // The placement in the world of every object the Bullet world takes a pose from (a body's, a
  // collider's, a joint's, and every object above them), worked out the way Transform does it
  // (so the numbers are the same to the bit) and kept in one table, parents before children.
  // At each pass every entry compares its object's local placement with the one it was worked
  // out from, and works the world placement out again only when that or anything above it
  // changed; the version then grows, which is how bodies and colliders tell what moved.
  struct WorldPose {
    Mat4 matrix{1.0f};
    Vec3 position{0.0f};
    Quat rotation = IdentityRotation();
    Vec3 scale{1.0f};
  };

  struct PoseNode {
    const Object* object = nullptr;
    const Transform* transform = nullptr;
    // The parent's entry; -1 at the top level.
    int above = -1;
    // What the world placement was worked out from: the parent (which changes only with the
    // hierarchy, when the table is made again), its entry's version and the local placement.
    const Object* parent = nullptr;
    std::uint64_t parentVersion = 0;
    Vec3 localPosition{0.0f};
    Quat localRotation = IdentityRotation();
    Vec3 localScale{1.0f};
    WorldPose pose;
    // 0: never worked out.
    std::uint64_t version = 0;
  };

  // Entries of the pose table by object, while the table is made: open addressing over a
  // power-of-two array kept from one listing to the next, so a listing allocates nothing once
  // the scene has reached its size.
  class PoseSlots {
   public:
    /// Empties the slots, with room for `count` objects before they grow.
    void Reset(std::size_t count);
    /// The entry listed for `object`, or -1.
    int Find(const Object* object) const;
    void Add(const Object* object, int entry);

   private:
    std::size_t SlotOf(const Object* object) const;
    void Place(const Object* object, int entry);
    std::vector<std::pair<const Object*, int>> slots_;
    std::size_t count_ = 0;
  };

  using PairId = std::pair<std::uint64_t, std::uint64_t>;

  explicit Simulation(Engine& e);
  ~Simulation();

  // --- Bookkeeping ----------------------------------------------------------------------

  void NoteStructureChange() {
    structureChanged = true;
    ++structureVersion;
  }

  static bool CreatedBefore(const ColliderRecord& a, const ColliderRecord& b) {
    return std::tie(a.serial, a.sequence) < std::tie(b.serial, b.sequence);
  }

  BodyRecord* Find(const Body* body) const {
    auto it = bodyIndex.find(body);
    return it == bodyIndex.end() ? nullptr : it->second;
  }

  ColliderRecord* Find(const Collider* collider) const {
    auto it = colliderIndex.find(collider);
    return it == colliderIndex.end() ? nullptr : it->second;
  }

  bool LayersCollide(int a, int b) const { return (layerMasks[a] >> b) & 1u; }

  const PoseNode& NodeAt(int node) const { return poseNodes[static_cast<std::size_t>(node)]; }

  // --- Layers and contacts (physics_world_contacts.cpp) ---------------------------------

  static ColliderRecord* ColliderAt(const btCollisionObject* object, int childIndex);
  static bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1);
  bool Linked(const BodyRecord* a, const BodyRecord* b) const;
  bool AnyChildCollides(const BodyRecord& body, int layer) const;
  bool ShouldPair(const btCollisionObject& x, const btCollisionObject& y) const;
  std::vector<Touch> CollectTouches();
  static PairId IdOf(const Touch& t);
  std::vector<Beginning> DiffTouches(const std::vector<Touch>& touches);
  static void Tell(Collider& side, Body* sideBody, Collider& other);

  // --- Shapes, joining the Bullet world, refresh (physics_world_bodies.cpp) -------------

  ShapeKey KeyOf(ColliderRecord& c);
  static std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& key);
  void CheckRoom() const;
  void AddStandalone(ColliderRecord& c);
  void RemoveStandalone(ColliderRecord& c);
  void RemoveConstraint(JointRecord& j);
  void RemoveFromWorld(BodyRecord& b);
  void ClearCompound(BodyRecord& b);
  void RebuildBody(BodyRecord& b);
  bool HoldsJoint(const BodyRecord& b) const;
  btTransform JointFrame(const JointRecord& j) const;
  void StartJoint(JointRecord& j);
  bool LookedUpNow(std::uint64_t& at);
  Desire Want(ColliderRecord& c);
  static bool SameSettings(const Body::Settings& a, const Body::Settings& b);
  void RefreshBodies(bool everything);
  void RefreshColliders(bool everything, std::vector<std::unique_ptr<btCollisionShape>>& retired);
  void RefreshJoints();
  void CountActingJoints();
  void Refresh();
  bool NeedsRefresh();

  // --- Poses and bounds (physics_world_poses.cpp) ---------------------------------------

  bool PoseTableStale() const;
  int Listed(const Object& object);
  void ListPoses();
  static bool SamePlacement(const PoseNode& n, const Transform& t);
  void ReadPoses();
  void ReadPoseAndAbove(int node);
  void ReadPose(PoseNode& n);
  void ReadPosesAfresh();
  btTransform BodyPose(const BodyRecord& body) const;
  btTransform ColliderPose(const ColliderRecord& c) const;
  void SyncPoses(bool betweenSteps);
  void SyncBody(BodyRecord& b, bool betweenSteps);
  void SyncStandalone(ColliderRecord& c, bool betweenSteps);
  static void StepBound(const btCollisionObject& object, btVector3& lo, btVector3& hi);
  static bool SameBound(const btVector3& a, const btVector3& b);
  void UpdateStaticBounds();
  bool BoundStill(const ColliderRecord& c) const;
  void NoteBound(ColliderRecord& c);
  bool Still(ColliderRecord& c);

  // --- The step (physics_world_step.cpp) ------------------------------------------------

  static void ApplyDrive(BodyRecord& b, bool driven);
  void PushMotion();
  static bool WakesUp(const BodyRecord& b);
  static int Depth(const Object& object);
  void PullMotion();
  void Step(float seconds);

  // --- Queries (physics_world_queries.cpp) ----------------------------------------------

  struct SphereProbe;
  struct RayProbe;
  void PrepareQuery();
  static bool Accepts(const ColliderRecord* c, std::uint32_t layerMask, bool hitTriggers);
  static bool MayAccept(const btCollisionObject& object, std::uint32_t layerMask, bool hitTriggers);
  void ListOnLayers();
  const std::vector<btCollisionObject*>& Candidates(std::uint32_t layerMask);
  const QueryBound& TakeOver(btCollisionObject& object);
  std::vector<ColliderRecord*> Overlap(Vec3 centre, float radius, std::uint32_t layerMask,
                                       bool hitTriggers, bool stopAtFirst);
  bool Ray(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
           bool hitTriggers, RayHit* hit);

  // --- State ----------------------------------------------------------------------------

  // The pool sizes the collision configuration starts with (physics_world.cpp).
  static btDefaultCollisionConstructionInfo PoolSizes();

  Engine& engine;
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  // Sweep and prune along the three axes, without Bullet's ray accelerator: rays are cast
  // object by object (see Ray).
  btAxisSweep3 broadphase{btVector3(-physics_detail::kBroadphaseAcross, -physics_detail::kBroadphaseUp,
                                    -physics_detail::kBroadphaseAcross),
                          btVector3(physics_detail::kBroadphaseAcross, physics_detail::kBroadphaseUp,
                                    physics_detail::kBroadphaseAcross),
                          PhysicsWorld::kMostObjects, nullptr, true};
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  std::array<std::uint32_t, 32> layerMasks{};
  bool matrixChanged = false;
  bool structureChanged = false;
  // Grows whenever a body, collider or joint joins or leaves.
  std::uint64_t structureVersion = 1;
  // Grows whenever a Bullet object joins or leaves the world.
  std::uint64_t worldVersion = 1;
  // ListOnLayers' lists and what they were made from.
  std::array<std::vector<btCollisionObject*>, 32> onLayers;
  std::uint64_t onLayersAt = 0;
  std::uint64_t onLayersActivity = 0;
  std::uint64_t onLayersStructure = 0;
  // Grows each time ListOnLayers makes its lists again.
  std::uint64_t onLayersListing = 0;
  std::vector<btCollisionObject*> candidates;
  // The sphere an overlap query tests with, and the object that carries it: made once, each
  // query giving them its radius and centre.
  btSphereShape probeSphere{1.0f};
  btCollisionObject probe;
  // Candidates' answer for each layer mask asked for, and the listing it was made from: the
  // same few masks are asked for many times a frame.
  struct CandidateList {
    std::uint32_t layerMask = 0;
    std::uint64_t listing = 0;
    std::vector<btCollisionObject*> objects;
  };
  std::vector<CandidateList> candidateLists;
  // NeedsRefresh's last answer, the activity version it was worked out at, and whether a
  // refresh has run since.
  bool participationDiffers = false;
  std::uint64_t participationCheckedAt = 0;
  bool placementsMoved = true;
  // The plain path: nothing is remembered from pass to pass (see SetPlainSync).
  bool plain = false;
  // Live StillQueries, whether a query has taken the scene over since the first began or the
  // last step, and the versions it saw then.
  int stillHolds = 0;
  bool stillTaken = false;
  std::uint64_t stillSeen = 0;
  // Grows each time a query takes a held-still scene over: a record taken over in the current
  // period is where the scene holds it.
  std::uint64_t stillPeriod = 0;
  std::vector<PoseNode> poseNodes;
  std::uint64_t posesListedAt = 0;
  // ListPoses' working space: the entries of the previous table and where each object is in
  // it and in the new one.
  std::vector<PoseNode> keptNodes;
  PoseSlots keptSlots;
  PoseSlots listedSlots;
  std::uint64_t posesTreeAt = 0;
  std::uint64_t poseVersions = 0;
  std::uint64_t nextSequence = 0;

  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<JointRecord>> joints;
  // How many of them act now.
  std::ptrdiff_t actingJoints = 0;
  std::unordered_map<const Collider*, ColliderRecord*> colliderIndex;
  std::unordered_map<const Body*, BodyRecord*> bodyIndex;
  // Pairs in contact after the previous step, by creation sequence, sorted.
  std::vector<PairId> inContact;
};

}  // namespace platform
