#pragma once
// The physics world of the loaded scene: rigid bodies, colliders, triggers and queries.
// (Skeleton: the physics area fills it in.)
namespace platform {

class Engine;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  /// One fixed step of `seconds`, then the trigger-begin reports of that step.
  void Step(float seconds);

 private:
  Engine& engine_;
};

}  // namespace platform
