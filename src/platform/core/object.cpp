/*
 * Keeps the hierarchy links and activity flags of a scene's objects consistent. The setters that
 * alter activity or the tree raise the engine's version counters, and ActiveInHierarchy trusts its
 * stored answer only while the activity counter is unchanged. Attach hands a new component to the
 * engine once the object owns it.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.h"

namespace platform {

Object::Object(Engine& engine, std::string name, std::uint64_t serial)
    : engine_(engine),
      activityClock_(&engine.activityVersion_),
      name_(std::move(name)),
      serial_(serial),
      transform_(*this) {}

Object::~Object() = default;

void Object::SetLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must be 0..31");
  if (layer_ == layer) return;
  layer_ = layer;
  engine_.NoteActivityChange();
}

bool Object::WorkOutActiveInHierarchy() const {
  // Asking the parent through ActiveInHierarchy refreshes its stored answer too, so a sibling
  // asked next stops after one level.
  activeInHierarchy_ = active_ && (!parent_ || parent_->ActiveInHierarchy());
  activeCheckedAt_ = *activityClock_;
  return activeInHierarchy_;
}

bool Object::ActiveAlongParents() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void Object::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  engine_.NoteActivityChange();
}

void Object::SetParent(Object* parent, bool keepWorld) {
  engine_.NoteTreeChange();
  if (parent == parent_) {
    if (parent) {
      // Moving to the end keeps "last child" true for re-attached rows.
      auto& siblings = parent->children_;
      siblings.erase(std::find(siblings.begin(), siblings.end(), this));
      siblings.push_back(this);
    }
    return;
  }
  for (const Object* p = parent; p; p = p->parent_)
    if (p == this) throw std::logic_error("an object cannot become its own descendant");
  // The world placement is read before the links change, since it depends on the old parent.
  const Vec3 worldPosition = transform_.Position();
  const Quat worldRotation = transform_.Rotation();
  const Vec3 worldScale = transform_.LossyScale();
  if (parent_) parent_->DetachChild(this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    transform_.SetPosition(worldPosition);
    transform_.SetRotation(worldRotation);
    const Vec3 parentScale = parent_ ? parent_->transform_.LossyScale() : Vec3(1.0f);
    // Divided per axis: world scale 6 under a parent of scale 2 gives a local scale of 3.
    transform_.localScale = worldScale / parentScale;
  }
}

Object* Object::FindChild(std::string_view name) const {
  // Depth first: a match deep under the first child wins over a direct second child.
  for (Object* child : children_) {
    if (child->name_ == name) return child;
    if (Object* deeper = child->FindChild(name)) return deeper;
  }
  return nullptr;
}

void Object::Attach(std::unique_ptr<Component> component) {
  // object_ is set before Register, which calls OnAttached and perhaps OnCreate at once.
  component->object_ = this;
  engine_.NoteActivityChange();
  Component& c = *component;
  components_.push_back(std::move(component));
  engine_.Register(c);
}

void Object::DetachChild(Object* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

}  // namespace platform
