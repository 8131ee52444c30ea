/*
 * Holds a component's enabled state and the methods and routines it publishes by name. The two
 * kinds sit in separate lists scanned in publishing order, so the first entry under a name wins
 * and a later duplicate is never reached.
 */
#include "platform/core/component.h"

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

Engine& Component::engine() const { return object_->engine(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // A component not yet attached has no engine to tell; its own hook below still runs.
  if (object_) object_->engine().NoteActivityChange();
  OnEnabledChanged();
}

bool Component::IsActiveAndEnabled() const {
  // The null check comes before the object is asked, so an unattached component simply counts as
  // inactive.
  return enabled_ && !destroyed_ && object_ && object_->ActiveInHierarchy();
}

bool Component::HasMethod(std::string_view name) const {
  for (const auto& [n, m] : methods_)
    if (n == name) return true;
  return false;
}

void Component::Invoke(std::string_view name) {
  for (auto& [n, m] : methods_)
    if (n == name) return m();
  throw std::logic_error("no method named '" + std::string(name) + "' is published");
}

Routine Component::MakeRoutine(std::string_view name) {
  for (auto& [n, r] : routines_)
    if (n == name) return r();
  throw std::logic_error("no routine named '" + std::string(name) + "' is published");
}

void Component::PublishMethod(std::string name, std::function<void()> method) {
  methods_.emplace_back(std::move(name), std::move(method));
}

void Component::PublishRoutine(std::string name, std::function<Routine()> routine) {
  routines_.emplace_back(std::move(name), std::move(routine));
}

}  // namespace platform
