/*
 * Enters the renderer in the engine's render world on attach and removes it on detach. Visibility
 * is answered by passing that world a box computed from the current transform on each call.
 */
#include "platform/render/renderer.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/render_world.h"

namespace platform {

Bounds Renderer::WorldBounds() const {
  const Mat4 m = object().transform().LocalToWorld();
  const Vec3 worldCenter = Vec3(m * glm::vec4(center, 1.0f));
  // Each world axis gathers the local half-sizes through the absolute rotation-scale part.
  const Vec3 half = size * 0.5f;
  Vec3 extents{0.0f};
  for (int axis = 0; axis < 3; ++axis) {
    const Vec3 column = Vec3(m[axis]);
    // Half-sizes (1, 2, 1) turned 90 degrees about z give extents (2, 1, 1).
    extents += glm::abs(column) * half[axis];
  }
  return {worldCenter, extents};
}

bool Renderer::IsVisible() const {
  if (!IsActiveAndEnabled()) return false;
  return engine().render().IsVisibleToAnyCamera(WorldBounds());
}

void Renderer::OnAttached() { engine().render().Add(*this); }

void Renderer::OnDetached() { engine().render().Remove(*this); }

}  // namespace platform
