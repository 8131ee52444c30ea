#pragma once
// The navigation mesh of the loaded scene and the agents that walk it.
// (Skeleton: the navigation area fills it in.)
namespace platform {

class Engine;

class NavWorld {
 public:
  explicit NavWorld(Engine& engine);
  ~NavWorld();
  /// Moves every enabled agent by one frame of `seconds`.
  void Update(float seconds);

 private:
  Engine& engine_;
};

}  // namespace platform
