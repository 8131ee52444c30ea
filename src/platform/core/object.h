#pragma once
// A scene object: a name, a layer, an activation flag, a transform in a hierarchy, and the
// components that give it behaviour. The engine owns every object.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace platform {

class Engine;

class Object {
 public:
  Object(Engine& engine, std::string name, std::uint64_t serial);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  Engine& engine() const { return engine_; }
  /// Creation order within the run: lower was built earlier.
  std::uint64_t serial() const { return serial_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  /// Layer 0..31; physics filters by it.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return active_; }
  /// Active, and every parent active too; remembered until activity or the hierarchy changes.
  bool ActiveInHierarchy() const {
    return activeCheckedAt_ == *activityClock_ ? activeInHierarchy_ : WorkOutActiveInHierarchy();
  }
  /// The same answer worked out afresh along the chain of parents: the plain reference the
  /// remembered one is checked against.
  bool ActiveAlongParents() const;
  void SetActive(bool on);

  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  /// Re-parents this object (nullptr: the scene's top level), as the parent's last child.
  /// With keepWorld the world placement stays; otherwise the local placement does.
  void SetParent(Object* parent, bool keepWorld = true);
  /// A direct or deeper child with this name, or nullptr.
  Object* FindChild(std::string_view name) const;

  /// Attaches a new component of type T, constructed from `args`.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& component = *owned;
    Attach(std::move(owned));
    return component;
  }

  /// The first component of type T on this object, or nullptr.
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  /// The first component of type T on this object or its nearest ancestor that has one.
  template <typename T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  bool IsDestroyed() const { return destroyed_; }

 private:
  friend class Engine;
  void Attach(std::unique_ptr<Component> component);
  bool WorkOutActiveInHierarchy() const;
  void DetachChild(Object* child);

  Engine& engine_;
  // The engine's activity version, read on every activity look-up.
  const std::uint64_t* activityClock_;
  std::string name_;
  std::uint64_t serial_;
  Transform transform_;
  int layer_ = 0;
  bool active_ = true;
  bool destroyed_ = false;
  // ActiveInHierarchy's answer and the engine's activity version it was worked out at.
  mutable bool activeInHierarchy_ = false;
  mutable std::uint64_t activeCheckedAt_ = 0;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
