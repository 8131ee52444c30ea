#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"

namespace platform {

namespace {

// Every Bullet object carries one of these in its user index, saying what its user pointer is.
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;

// Bullet filters by groups before asking us; every object is in every group, and the layer
// rules are ours alone.
constexpr int kAllGroups = -1;

// Bullet's default collision margin is 0.04; a thinner box keeps its outer size with a margin
// of at most half its smallest half extent.
constexpr float kBoxMargin = 0.04f;
// Smallest extent a volume keeps, so a flattened object still has a thickness [world units].
constexpr float kMinExtent = 0.0001f;
// The farthest a ray looks when asked for an endless one [world units].
constexpr float kLongestRay = 1.0e6f;
// Contact manifolds and pair algorithms Bullet keeps ready in its pools.
constexpr int kPooledManifolds = 512;
constexpr int kPooledAlgorithms = 512;
// Friction of every body's surfaces: Bullet's own default, which every static collider keeps.
constexpr float kBodyFriction = 0.5f;

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 ToVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

btTransform Pose(Vec3 position, Quat rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

// The rotation that turns `from` onto `to` (both unit length).
Quat FromTo(Vec3 from, Vec3 to) {
  const float d = glm::dot(from, to);
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(kWorldUp, from);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kWorldRight, from);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vec3 c = glm::cross(from, to);
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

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

}  // namespace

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
    // attachedBody() and its record, as last looked up (see Lookups).
    Body* attached = nullptr;
    BodyRecord* attachedRecord = nullptr;
    std::uint64_t lookedUpAt = 0;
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
    bool dirty = true;
    Body::Settings applied;
    // Damping and friction are off for this step: the body is driven.
    bool drivenApplied = false;
    // The compound's children, index for index.
    std::vector<ColliderRecord*> children;
    std::uint64_t syncedVersion = 0;
    int node = -1;
  };

  struct JointRecord {
    Joint* joint = nullptr;
    int node = -1;
    // The body on the joint's own object, as last looked up (see Lookups).
    Body* ownBody = nullptr;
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

  explicit Simulation(Engine& e) : engine(e) {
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

  ~Simulation() {
    for (auto& j : joints) RemoveConstraint(*j);
    for (auto& b : bodies) RemoveFromWorld(*b);
    for (auto& c : colliders) RemoveStandalone(*c);
  }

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

  // The collider a contact point or query hit names: the object's own, or a compound's child.
  static ColliderRecord* ColliderAt(const btCollisionObject* object, int childIndex) {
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

  bool LayersCollide(int a, int b) const { return (layerMasks[a] >> b) & 1u; }

  static bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    const auto* a = static_cast<const ColliderRecord*>(s0->getUserPointer());
    const auto* b = static_cast<const ColliderRecord*>(s1->getUserPointer());
    if (!a || !b) return true;
    return a->sim->LayersCollide(a->layer, b->layer);
  }

  bool Linked(const BodyRecord* a, const BodyRecord* b) const {
    // The pair rule asks at every pair the broadphase meets; mostly no joint acts at all.
    if (!plain && actingJoints == 0) return false;
    for (const auto& j : joints)
      if (j->acting && ((j->own == a && j->other == b) || (j->own == b && j->other == a)))
        return true;
    return false;
  }

  bool AnyChildCollides(const BodyRecord& body, int layer) const {
    for (const ColliderRecord* child : body.children)
      if (LayersCollide(child->layer, layer)) return true;
    return false;
  }

  // The pair rules: static colliders never meet each other, a body never meets itself, layers
  // must collide, limbs held together by an acting joint do not push each other, and two solids
  // of which neither is moved by physics (kinematic or static) have nothing to do together:
  // neither pushes the other and neither hears of the contact.
  bool ShouldPair(const btCollisionObject& x, const btCollisionObject& y) const {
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

  // --- Shapes and poses -----------------------------------------------------------------

  ShapeKey KeyOf(ColliderRecord& c) {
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

  static std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& key) {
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

  // The table lists the objects of the records there are now, under the hierarchy as it is
  // now; it is made again when either changes. Entries of objects that stay keep what they
  // were worked out from.
  bool PoseTableStale() const {
    return posesListedAt != structureVersion || posesTreeAt != engine.treeVersion();
  }

  int Listed(const Object& object, std::unordered_map<const Object*, int>& index,
             std::unordered_map<const Object*, PoseNode>& kept) {
    if (auto it = index.find(&object); it != index.end()) return it->second;
    const int above = object.parent() ? Listed(*object.parent(), index, kept) : -1;
    PoseNode node;
    if (auto it = kept.find(&object); it != kept.end()) node = it->second;
    node.object = &object;
    node.transform = &object.transform();
    node.above = above;
    // Under another parent the world placement is worked out again.
    if (node.parent != object.parent()) node.version = 0;
    poseNodes.push_back(node);
    const int at = static_cast<int>(poseNodes.size()) - 1;
    index.emplace(&object, at);
    return at;
  }

  void ListPoses() {
    // Objects are compared by address only: one destroyed since the last listing may share its
    // address with a new one, whose entry then starts from the old numbers and is worked out
    // again at once unless its local placement and parent are the same too, which gives the
    // same world placement anyway.
    std::unordered_map<const Object*, PoseNode> kept;
    for (const PoseNode& n : poseNodes) kept.emplace(n.object, n);
    poseNodes.clear();
    std::unordered_map<const Object*, int> index;
    for (auto& b : bodies) b->node = Listed(b->body->object(), index, kept);
    for (auto& c : colliders) c->node = Listed(c->collider->object(), index, kept);
    for (auto& j : joints) j->node = Listed(j->joint->object(), index, kept);
    posesListedAt = structureVersion;
    posesTreeAt = engine.treeVersion();
  }

  // Whether the transform still holds the local placement the entry was worked out from, compared
  // as numbers are (0 and -0 are the same, NaN is never the same), all ten at once.
  static bool SamePlacement(const PoseNode& n, const Transform& t) {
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
  void ReadPoses() {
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
  void ReadPoseAndAbove(int node) {
    PoseNode& n = poseNodes[static_cast<std::size_t>(node)];
    if (n.above >= 0) ReadPoseAndAbove(n.above);
    ReadPose(n);
  }

  // The entry's pose, worked out again if its parent's or its own local placement changed.
  void ReadPose(PoseNode& n) {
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
  void ReadPosesAfresh() {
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

  const PoseNode& NodeAt(int node) const { return poseNodes[static_cast<std::size_t>(node)]; }

  btTransform BodyPose(const BodyRecord& body) const {
    const WorldPose& w = NodeAt(body.node).pose;
    return Pose(w.position, w.rotation);
  }

  btTransform ColliderPose(const ColliderRecord& c) const {
    const WorldPose& w = NodeAt(c.node).pose;
    return Pose(Vec3(w.matrix * glm::vec4(c.collider->centre, 1.0f)), w.rotation);
  }

  // --- Joining and leaving the Bullet world ---------------------------------------------

  void AddStandalone(ColliderRecord& c) {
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
    world.addCollisionObject(&object, kAllGroups, kAllGroups);
    // Joining, Bullet takes the bare bound; a step's bound has the contact margin around it.
    world.updateSingleAabb(&object);
    NoteBound(c);
    c.bound.fresh = false;
    c.standaloneInWorld = true;
    ++worldVersion;
  }

  void RemoveStandalone(ColliderRecord& c) {
    if (!c.standaloneInWorld) return;
    world.removeCollisionObject(c.standalone.get());
    c.standaloneInWorld = false;
    ++worldVersion;
  }

  void RemoveConstraint(JointRecord& j) {
    if (!j.inWorld) return;
    world.removeConstraint(j.constraint.get());
    j.inWorld = false;
  }

  void RemoveFromWorld(BodyRecord& b) {
    for (auto& j : joints)
      if (j->own == &b || j->other == &b) RemoveConstraint(*j);
    if (!b.inWorld) return;
    world.removeRigidBody(b.rigid.get());
    b.inWorld = false;
    ++worldVersion;
  }

  void ClearCompound(BodyRecord& b) {
    for (int i = b.compound->getNumChildShapes() - 1; i >= 0; --i)
      b.compound->removeChildShapeByIndex(i);
    b.children.clear();
  }

  void RebuildBody(BodyRecord& b) {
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

  bool HoldsJoint(const BodyRecord& b) const {
    return std::any_of(joints.begin(), joints.end(),
                       [&](const auto& j) { return j->acting && j->other == &b; });
  }

  // The joint's frame in the world: at its object, the twist axis along the frame's x.
  btTransform JointFrame(const JointRecord& j) const {
    const Joint& joint = *j.joint;
    const WorldPose& w = NodeAt(j.node).pose;
    Vec3 axis = NormalizedOrZero(joint.settings().twistAxis);
    if (axis == Vec3(0.0f)) axis = kWorldRight;
    return Pose(w.position, w.rotation * FromTo(kWorldRight, axis));
  }

  void StartJoint(JointRecord& j) {
    const btTransform frame = JointFrame(j);
    const btTransform inOwn = BodyPose(*j.own).inverse() * frame;
    btRigidBody& other = j.other ? *j.other->rigid : btTypedConstraint::getFixedBody();
    const btTransform inOther = j.other ? BodyPose(*j.other).inverse() * frame : frame;
    j.constraint = std::make_unique<btConeTwistConstraint>(*j.own->rigid, other, inOwn, inOther);
    const Joint::Settings& s = j.joint->settings();
    j.constraint->setLimit(glm::radians(s.swingLimit1), glm::radians(s.swingLimit2),
                           glm::radians(s.twistLimit));
  }

  // --- Refresh: make the Bullet world match the scene -----------------------------------

  struct Desire {
    Placement placement = Placement::None;
    BodyRecord* body = nullptr;
    int layer = 0;
    bool trigger = false;
  };

  // What a look-up along the hierarchy depends on: the objects' parents and components (the
  // engine's activity version) and the records there are (the structure version).
  bool LookedUpNow(std::uint64_t& at) {
    const std::uint64_t now = engine.activityVersion() + structureVersion;
    if (!plain && at == now) return true;
    at = now;
    return false;
  }

  Desire Want(ColliderRecord& c) {
    Desire d;
    const Collider& collider = *c.collider;
    d.layer = collider.object().layer();
    d.trigger = collider.isTrigger();
    if (!collider.IsActiveAndEnabled()) return d;
    if (!LookedUpNow(c.lookedUpAt)) {
      c.attached = collider.attachedBody();
      c.attachedRecord = c.attached ? Find(c.attached) : nullptr;
    }
    if (c.attached) {
      BodyRecord* record = c.attachedRecord;
      if (!record || !record->wantParticipating) return d;
      d.body = record;
    }
    d.placement = (d.body && !d.trigger) ? Placement::Child : Placement::Standalone;
    return d;
  }

  static bool SameSettings(const Body::Settings& a, const Body::Settings& b) {
    return a.mass == b.mass && a.kinematic == b.kinematic && a.linearDamping == b.linearDamping &&
           a.angularDamping == b.angularDamping && a.freezeRotation == b.freezeRotation &&
           a.useGravity == b.useGravity;
  }

  void RefreshBodies(bool everything) {
    for (auto& b : bodies) {
      b->wantParticipating = b->body->IsActiveAndEnabled();
      if (everything || b->wantParticipating != b->participating ||
          !SameSettings(b->applied, b->body->settings()))
        b->dirty = true;
    }
  }

  void RefreshColliders(bool everything, std::vector<std::unique_ptr<btCollisionShape>>& retired) {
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
  void RefreshJoints() {
    for (auto& j : joints) {
      if (!LookedUpNow(j->lookedUpAt)) j->ownBody = j->joint->object().GetComponent<Body>();
      BodyRecord* own = Find(j->ownBody);
      const Body* connected = j->joint->settings().connectedBody;
      BodyRecord* other = Find(connected);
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

  void CountActingJoints() {
    actingJoints = std::count_if(joints.begin(), joints.end(), [](const auto& j) { return j->acting; });
  }

  void Refresh() {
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

  // Poses from the object transforms, the truth between steps. A step takes every pose; a query
  // takes only those of the objects it may meet that moved since the last pass (the plain path:
  // every pose). Bounds are the step's alone: a query works out the bounds it needs, so the
  // broadphase goes through the same changes whatever was asked between two steps.
  void SyncPoses(bool betweenSteps) {
    for (auto& b : bodies)
      if (b->inWorld) SyncBody(*b, betweenSteps);
    for (auto& c : colliders)
      if (c->standaloneInWorld) SyncStandalone(*c, betweenSteps);
  }

  void SyncBody(BodyRecord& b, bool betweenSteps) {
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

  void SyncStandalone(ColliderRecord& c, bool betweenSteps) {
    if (Still(c) && betweenSteps) return;
    const btTransform pose = ColliderPose(c);
    if (!(pose == c.standalone->getWorldTransform())) c.bound.fresh = false;
    c.standalone->setWorldTransform(pose);
  }

  // The bound a step gives an object: its shape's, with Bullet's contact margin around it.
  static void StepBound(const btCollisionObject& object, btVector3& lo, btVector3& hi) {
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                           gContactBreakingThreshold);
    lo -= margin;
    hi += margin;
  }

  static bool SameBound(const btVector3& a, const btVector3& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
  }

  // A sleeping (static) collider's bound is left alone by the step; one that moved brings it over
  // here, before the step, in creation order. Whether it moved is told by its bound against the
  // broadphase's, which is what the plain path asks of every one; the default path asks only
  // those whose pose changed since.
  void UpdateStaticBounds() {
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

  bool BoundStill(const ColliderRecord& c) const {
    return NodeAt(c.node).version == c.boundVersion && c.collider->centre == c.boundCentre;
  }

  void NoteBound(ColliderRecord& c) {
    c.boundVersion = NodeAt(c.node).version;
    c.boundCentre = c.collider->centre;
  }

  // Whether a collider's object and centre are where the last pass left them; notes them now.
  bool Still(ColliderRecord& c) {
    const std::uint64_t version = NodeAt(c.node).version;
    const Vec3 centre = c.collider->centre;
    const bool still = version == c.syncedVersion && centre == c.syncedCentre;
    c.syncedVersion = version;
    c.syncedCentre = centre;
    return still;
  }

  // Something joined, left or started taking part again since the Bullet world was last made to
  // match the scene; layers and trigger flags the queries read from the scene directly.
  // The answer stands until activity changes or a refresh moves things.
  bool NeedsRefresh() {
    if (structureChanged || matrixChanged) return true;
    if (!plain && participationCheckedAt == engine.activityVersion() && !placementsMoved)
      return participationDiffers;
    participationDiffers = false;
    for (const auto& c : colliders)
      if (c->collider->IsActiveAndEnabled() != (c->placement != Placement::None)) {
        participationDiffers = true;
        break;
      }
    participationCheckedAt = engine.activityVersion();
    placementsMoved = false;
    return participationDiffers;
  }

  // --- The step -------------------------------------------------------------------------

  // A driven body keeps its velocity through the step: no damping, and no friction with what
  // it touches (friction combines by product, so one side at 0 is enough).
  static void ApplyDrive(BodyRecord& b, bool driven) {
    if (driven == b.drivenApplied) return;
    b.rigid->setDamping(driven ? 0.0f : b.applied.linearDamping, b.applied.angularDamping);
    b.rigid->setFriction(driven ? 0.0f : kBodyFriction);
    b.drivenApplied = driven;
  }

  void PushMotion() {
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
  static bool WakesUp(const BodyRecord& b) {
    const Body& body = *b.body;
    const Transform& t = body.object().transform();
    const bool spun = !b.applied.freezeRotation && body.angularVelocity_ != Vec3(0.0f);
    return body.driven_ || body.velocity_ != Vec3(0.0f) || spun ||
           body.pendingForce_ != Vec3(0.0f) || !b.pulled || t.localPosition != b.pulledPosition ||
           t.localRotation != b.pulledRotation;
  }

  static int Depth(const Object& object) {
    int depth = 0;
    for (const Object* o = object.parent(); o; o = o->parent()) ++depth;
    return depth;
  }

  // Dynamic bodies write their pose back, parents before children, so a child's world pose is
  // not shifted again by its parent's move.
  void PullMotion() {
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

  std::vector<Touch> CollectTouches() {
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

  using PairId = std::pair<std::uint64_t, std::uint64_t>;

  static PairId IdOf(const Touch& t) {
    return std::minmax(t.a->sequence, t.b->sequence);
  }

  // Pairs in contact now that were not in the previous step, with a trigger among them.
  std::vector<Beginning> DiffTouches(const std::vector<Touch>& touches) {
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

  static void Tell(Collider& side, Body* sideBody, Collider& other) {
    for (Component* listener : Listeners(side, sideBody))
      if (listener->IsActiveAndEnabled()) listener->OnTriggerBegin(other);
  }

  void Step(float seconds) {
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

  // --- Queries --------------------------------------------------------------------------

  void PrepareQuery() {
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
    stillTaken = stillHolds > 0;
    stillSeen = engine.activityVersion() + structureVersion;
  }

  // A query runs on a world made to match the scene's activity (PrepareQuery), so a collider
  // that takes part is active and enabled.
  static bool Accepts(const ColliderRecord* c, std::uint32_t layerMask, bool hitTriggers) {
    if (!c || c->placement == Placement::None) return false;
    const Collider& collider = *c->collider;
    if (!((layerMask >> collider.object().layer()) & 1u)) return false;
    return hitTriggers || !collider.isTrigger();
  }

  // Whether a Bullet object holds any collider a query could accept, before the exact test.
  static bool MayAccept(const btCollisionObject& object, std::uint32_t layerMask, bool hitTriggers) {
    if (object.getUserIndex() == kColliderTag)
      return Accepts(static_cast<const ColliderRecord*>(object.getUserPointer()), layerMask,
                     hitTriggers);
    if (object.getUserIndex() != kBodyTag) return false;
    for (const ColliderRecord* child : static_cast<const BodyRecord*>(object.getUserPointer())->children)
      if (Accepts(child, layerMask, hitTriggers)) return true;
    return false;
  }

  struct SphereProbe : btCollisionWorld::ContactResultCallback {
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
  void ListOnLayers() {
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
  }

  // The objects a query on `layerMask` may meet, in the world's order, so that the first of two
  // equally near hits is the same one on both paths: the plain path takes every object in the
  // world, the default one those holding a collider on a layer asked for.
  const std::vector<btCollisionObject*>& Candidates(std::uint32_t layerMask) {
    candidates.clear();
    if (plain) {
      const btCollisionObjectArray& objects = world.getCollisionObjectArray();
      for (int i = 0; i < objects.size(); ++i) candidates.push_back(objects[i]);
      return candidates;
    }
    ListOnLayers();
    for (std::uint32_t layers = layerMask; layers; layers &= layers - 1)
      for (btCollisionObject* object : onLayers[static_cast<std::size_t>(std::countr_zero(layers))])
        candidates.push_back(object);
    std::sort(candidates.begin(), candidates.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
      return x->getWorldArrayIndex() < y->getWorldArrayIndex();
    });
    // A body with colliders on two of the layers asked for is tested once.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
  }

  // A candidate the query looks at, its pose brought over (the plain path took every pose
  // already), and its bound as it stands now (the plain path works it out afresh).
  const QueryBound& TakeOver(btCollisionObject& object) {
    QueryBound* bound;
    if (object.getUserIndex() == kBodyTag) {
      BodyRecord& b = *static_cast<BodyRecord*>(object.getUserPointer());
      if (!plain) {
        ReadPoseAndAbove(b.node);
        for (const ColliderRecord* child : b.children) ReadPoseAndAbove(child->node);
        SyncBody(b, true);
      }
      bound = &b.bound;
    } else {
      ColliderRecord& c = *static_cast<ColliderRecord*>(object.getUserPointer());
      if (!plain) {
        ReadPoseAndAbove(c.node);
        SyncStandalone(c, true);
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
  std::vector<ColliderRecord*> Overlap(Vec3 centre, float radius, std::uint32_t layerMask,
                                       bool hitTriggers, bool stopAtFirst) {
    PrepareQuery();
    btSphereShape sphere(std::max(radius, kMinExtent));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    btVector3 lo, hi;
    sphere.getAabb(probe.getWorldTransform(), lo, hi);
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

  struct RayProbe : btCollisionWorld::RayResultCallback {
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

  bool Ray(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
           bool hitTriggers, RayHit* hit) {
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

  // --- State ----------------------------------------------------------------------------

  // Bullet's pools hold 4096 contact manifolds and as many pair algorithms, several megabytes
  // written through at every scene load; an arena keeps a few dozen pairs, and a pool that runs
  // out takes more from the heap, so a smaller one changes nothing but the load time.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPooledManifolds;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledAlgorithms;
    return info;
  }

  Engine& engine;
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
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
  std::vector<btCollisionObject*> candidates;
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
  std::vector<PoseNode> poseNodes;
  std::uint64_t posesListedAt = 0;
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

// --- PhysicsWorld ------------------------------------------------------------------------

// Bodies and colliders find their world through their engine; the world reads from it only when
// the hierarchy last changed.
PhysicsWorld::PhysicsWorld(Engine& engine) : sim_(std::make_unique<Simulation>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float seconds) { sim_->Step(seconds); }

namespace {
void CheckLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must be 0..31");
}
}  // namespace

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

void PhysicsWorld::SetPlainSync(bool plain) { sim_->plain = plain; }

PhysicsWorld::StillQueries::StillQueries(PhysicsWorld& world) : world_(world) {
  ++world_.sim_->stillHolds;
}

PhysicsWorld::StillQueries::~StillQueries() {
  if (--world_.sim_->stillHolds == 0) world_.sim_->stillTaken = false;
}

bool PhysicsWorld::plainSync() const { return sim_->plain; }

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
