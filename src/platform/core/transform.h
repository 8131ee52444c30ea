#pragma once
// Where an object stands: its local placement relative to its parent, and the world placement
// derived from the chain of parents.
#include "platform/core/math.h"

namespace platform {

class Object;

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}

  Vec3 localPosition{0.0f};
  Quat localRotation = IdentityRotation();
  Vec3 localScale{1.0f};

  /// The object this transform places.
  Object& object() const { return owner_; }

  /// World position [world units].
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  /// World rotation.
  Quat Rotation() const;
  void SetRotation(Quat world);

  /// World axes of the object.
  Vec3 Forward() const { return Rotation() * kWorldForward; }
  Vec3 Up() const { return Rotation() * kWorldUp; }
  Vec3 Right() const { return Rotation() * kWorldRight; }

  /// Local-to-world matrix, scale included.
  Mat4 LocalToWorld() const;
  /// A point given in this object's local space, in world space.
  Vec3 TransformPoint(Vec3 local) const;
  /// Scale of the object in the world, as the product of local scales along the chain.
  Vec3 LossyScale() const;

  /// Turns the object about its own local axis by `degrees`.
  void RotateLocal(Vec3 localAxis, float degrees);

 private:
  Object& owner_;
};

}  // namespace platform
