#pragma once
// A collision volume on an object. Solid colliders push each other; a trigger pushes nothing and
// reports the beginning of each contact to both sides. The layer of a collider is its object's.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/collider_shape.h"

namespace platform {

class Body;

class Collider : public Component {
 public:
  /// Centre of the volume in the object's local space [world units].
  Vec3 centre{0.0f};

  /// A trigger pushes nothing; it only reports contacts that begin.
  bool isTrigger() const { return trigger_; }
  /// Takes effect from the next physics step (a trigger made solid starts pushing).
  void SetTrigger(bool on) { trigger_ = on; }
  /// The body on this object or on its nearest ancestor that has one; nullptr: a static collider.
  Body* attachedBody() const;
  /// The volume, read at every physics step.
  virtual ColliderShape shape() const = 0;

 protected:
  Collider() = default;
  explicit Collider(Vec3 centre) : centre(centre) {}
  void OnAttached() override;
  void OnDetached() override;

 private:
  bool trigger_ = false;
};

}  // namespace platform
