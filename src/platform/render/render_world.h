#pragma once
// The rendering model of the loaded scene: its cameras and renderers, which renderers any
// camera sees, and the active render target that read-backs copy from.
#include <vector>

#include "platform/render/debug_lines.h"

namespace platform {

class Engine;
class Camera;
class Renderer;
class RenderTexture;
struct Bounds;

class RenderWorld {
 public:
  explicit RenderWorld(Engine& engine);
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;
  ~RenderWorld();

  // --- Registry (cameras and renderers join when attached, leave when detached) ---------
  void Add(Camera& camera);
  void Remove(Camera& camera);
  void Add(Renderer& renderer);
  void Remove(Renderer& renderer);
  /// Every camera of the scene, in scene order.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  /// Every renderer of the scene, in scene order.
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  /// The first camera that is enabled on an active object, or nullptr.
  Camera* mainCamera() const;

  // --- Visibility -----------------------------------------------------------------------
  /// Whether `box` meets the frustum of some camera that is enabled on an active object.
  bool IsVisibleToAnyCamera(const Bounds& box) const;

  // --- Render target --------------------------------------------------------------------
  /// Makes `target` the texture read-backs copy from; nullptr for none.
  void SetActiveTarget(RenderTexture* target) { activeTarget_ = target; }
  RenderTexture* activeTarget() const { return activeTarget_; }

  /// Overlay lines of components that show what they see (off unless a host turns it on).
  DebugLines debugLines;

 private:
  Engine& engine_;
  std::vector<Camera*> cameras_;
  std::vector<Renderer*> renderers_;
  RenderTexture* activeTarget_ = nullptr;
};

}  // namespace platform
