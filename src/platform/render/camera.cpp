/*
 * Turns the object's world pose and the lens fields into a view basis, worked out afresh on each
 * call, so a moved object or changed field shows at once. The frustum and both screen projections
 * start from that basis, and for a point in front of the camera the ray through its projected
 * pixel leads back to it. Attaching enters the camera in the engine's render world, and detaching
 * takes it out.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/portable_math.h"
#include "platform/render/render_world.h"

namespace platform {

Camera::View Camera::CurrentView() const {
  const Transform& t = object().transform();
  const Quat rotation = t.Rotation();
  View v;
  v.position = t.Position();
  v.forward = rotation * kWorldForward;
  v.up = rotation * kWorldUp;
  v.right = rotation * kWorldRight;
  // Half-sizes at one unit of depth: a 90 degree field gives tan 45° = 1, and an aspect of 0.5625
  // then gives a half-width of 0.5625.
  v.halfHeight = Tan(glm::radians(fieldOfView) * 0.5f);
  v.halfWidth = v.halfHeight * aspect;
  return v;
}

Frustum Camera::frustum() const {
  const View v = CurrentView();
  return Frustum::Perspective(v.position, v.forward, v.up, v.right, fieldOfView, aspect, nearPlane,
                              farPlane);
}

Vec3 Camera::WorldToScreen(Vec3 world, int screenWidth, int screenHeight) const {
  const View v = CurrentView();
  const Vec3 d = world - v.position;
  const float depth = glm::dot(d, v.forward);
  // -1..1 across the view at that depth; a point behind the camera mirrors, as on any device.
  const float nx = glm::dot(d, v.right) / (depth * v.halfWidth);
  const float ny = glm::dot(d, v.up) / (depth * v.halfHeight);
  return {(nx + 1.0f) * 0.5f * static_cast<float>(screenWidth),
          (ny + 1.0f) * 0.5f * static_cast<float>(screenHeight), depth};
}

Ray Camera::ScreenToRay(Vec2 screen, int screenWidth, int screenHeight) const {
  const View v = CurrentView();
  const float nx = screen.x / static_cast<float>(screenWidth) * 2.0f - 1.0f;
  const float ny = screen.y / static_cast<float>(screenHeight) * 2.0f - 1.0f;
  // Left unnormalised on purpose: its forward component is 1, so multiplying by nearPlane lands on
  // the near plane even for off-centre pixels.
  const Vec3 through = v.forward + v.right * (nx * v.halfWidth) + v.up * (ny * v.halfHeight);
  return {v.position + through * nearPlane, glm::normalize(through)};
}

void Camera::OnAttached() { engine().render().Add(*this); }

void Camera::OnDetached() { engine().render().Remove(*this); }

}  // namespace platform
