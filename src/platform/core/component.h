#pragma once
// A component is one behaviour attached to an object. The engine drives it through five entry
// points; a component overrides the ones it needs.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Object;
class Engine;
class Collider;
class Routine;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  /// Creation step: once, when the object is built (scene load or template copy).
  virtual void OnCreate() {}
  /// First-enable step: once, after every creation step and before the first per-frame step.
  virtual void OnFirstEnable() {}
  /// Per-frame step, while active and enabled.
  virtual void OnFrame() {}
  /// Fixed step (every 0.02 s of game time), while active and enabled.
  virtual void OnFixedStep() {}
  /// A trigger contact began between a collider of this side and `other`.
  virtual void OnTriggerBegin(Collider& other) { (void)other; }

  /// The object this component is attached to.
  Object& object() const { return *object_; }
  /// The engine running the scene.
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  /// Enabled, and its object active along the whole chain of parents.
  bool IsActiveAndEnabled() const;
  /// Destroy has been asked for (it happens at the end of the frame).
  bool IsDestroyed() const { return destroyed_; }

  /// Whether a method of this name is published for calls by name.
  bool HasMethod(std::string_view name) const;
  /// Runs the published method `name` now; an unknown name throws std::logic_error.
  void Invoke(std::string_view name);
  /// Makes a fresh run of the published routine `name`; an unknown name throws std::logic_error.
  Routine MakeRoutine(std::string_view name);

 protected:
  /// Publishes a method for calls by name (CallLater, buttons).
  void PublishMethod(std::string name, std::function<void()> method);
  /// Publishes a routine for starts by name.
  void PublishRoutine(std::string name, std::function<Routine()> routine);

  /// Engine components hook here to join their subsystem (physics, paint...).
  virtual void OnAttached() {}
  /// Engine components hook here to leave their subsystem before they are destroyed.
  virtual void OnDetached() {}
  /// Called when `enabled` changes.
  virtual void OnEnabledChanged() {}

 private:
  friend class Object;
  friend class Engine;

  Object* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool firstEnabled_ = false;
  bool destroyed_ = false;
  std::vector<std::pair<std::string, std::function<void()>>> methods_;
  std::vector<std::pair<std::string, std::function<Routine()>>> routines_;
};

}  // namespace platform
