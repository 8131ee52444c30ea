#pragma once
// The rendering model of the loaded scene: cameras and renderers, and which renderers any
// camera sees. (Skeleton: the rendering area fills it in.)
namespace platform {

class Engine;

class RenderWorld {
 public:
  explicit RenderWorld(Engine& engine);
  ~RenderWorld();

 private:
  Engine& engine_;
};

}  // namespace platform
