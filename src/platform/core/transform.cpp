/*
 * Derives world placement by recursing up the chain of parents and stores only local values.
 * Nothing is cached, so a parent's move shows in the next read, at the cost of a walk to the root
 * each time. The setters undo the parent's world placement before storing.
 */
#include "platform/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"

namespace platform {

namespace {
const Transform* ParentOf(const Transform& t) {
  const Object* parent = t.object().parent();
  return parent ? &parent->transform() : nullptr;
}
}  // namespace

Mat4 Transform::LocalToWorld() const {
  // Scale applies first, then rotation, then translation: unrotated, with scale 2 and position
  // (5,0,0), the point (1,0,0) lands at (7,0,0).
  Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
               glm::scale(Mat4(1.0f), localScale);
  const Transform* parent = ParentOf(*this);
  return parent ? parent->LocalToWorld() * local : local;
}

Vec3 Transform::Position() const {
  const Transform* parent = ParentOf(*this);
  return parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
  const Transform* parent = ParentOf(*this);
  if (!parent) {
    localPosition = world;
    return;
  }
  localPosition = Vec3(glm::inverse(parent->LocalToWorld()) * glm::vec4(world, 1.0f));
}

Quat Transform::Rotation() const {
  const Transform* parent = ParentOf(*this);
  return parent ? glm::normalize(parent->Rotation() * localRotation) : localRotation;
}

void Transform::SetRotation(Quat world) {
  const Transform* parent = ParentOf(*this);
  // The inverse goes on the left to cancel the parent factor that Rotation() puts there.
  localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * world) : world;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

Vec3 Transform::LossyScale() const {
  const Transform* parent = ParentOf(*this);
  return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::RotateLocal(Vec3 localAxis, float degrees) {
  // Multiplying on the right makes the axis local.
  localRotation = glm::normalize(localRotation * AngleAxis(glm::radians(degrees), localAxis));
}

}  // namespace platform
