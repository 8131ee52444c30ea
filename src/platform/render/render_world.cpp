/*
 * Keeps plain pointers to the scene's cameras and renderers in the order they were added, and
 * answers visibility from the cameras. The lists own nothing, so a component must be removed
 * before it is destroyed.
 */
#include "platform/render/render_world.h"

#include <algorithm>

#include "platform/render/bounds.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace platform {

RenderWorld::RenderWorld(Engine& engine) : engine_(engine) { (void)engine_; }

RenderWorld::~RenderWorld() = default;

void RenderWorld::Add(Camera& camera) { cameras_.push_back(&camera); }

void RenderWorld::Remove(Camera& camera) { std::erase(cameras_, &camera); }

void RenderWorld::Add(Renderer& renderer) { renderers_.push_back(&renderer); }

void RenderWorld::Remove(Renderer& renderer) { std::erase(renderers_, &renderer); }

Camera* RenderWorld::mainCamera() const {
  for (Camera* camera : cameras_)
    if (camera->IsActiveAndEnabled()) return camera;
  return nullptr;
}

bool RenderWorld::IsVisibleToAnyCamera(const Bounds& box) const {
  // A disabled camera stays listed, so its state is checked on every query, before the cost of
  // building its frustum.
  for (const Camera* camera : cameras_)
    if (camera->IsActiveAndEnabled() && camera->frustum().Intersects(box)) return true;
  return false;
}

}  // namespace platform
