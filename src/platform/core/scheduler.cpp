/*
 * Keeps pending method calls, suspended routines and delayed destroys in one unsorted list and
 * runs those whose time has come. RunDue moves due entries out, sorts them and dispatches by kind;
 * a routine that waits again re-enters the list through Resume and Push. An entry's routine handle
 * owns its coroutine frame, which Drop destroys when the entry is discarded.
 */
#include "platform/core/scheduler.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace platform {

namespace {
// Frame durations are floats summed in double; a wait of exactly 2 s must not slip a frame
// because the sum came out a hair short.
constexpr double kDueSlack = 1e-6;
}  // namespace

Scheduler::~Scheduler() { Clear(); }

void Scheduler::CallAt(Component& target, std::string name, double due) {
  if (!target.HasMethod(name))
    throw std::logic_error("CallLater: no method named '" + name + "' on this component");
  Push({due, 0, Kind::Call, &target, nullptr, std::move(name), {}});
}

void Scheduler::Start(Component& owner, Routine routine, double now) {
  if (!routine.valid()) return;
  Resume(owner, routine.Release(), now);
}

void Scheduler::DestroyAt(Object& object, double due) {
  Push({due, 0, Kind::Destroy, nullptr, &object, {}, {}});
}

void Scheduler::Resume(Component& owner, Routine::Handle h, double now) {
  // Cleared first, so that a true flag after the resume means a new WaitSeconds; a routine that
  // comes back without one is destroyed below.
  h.promise().waiting = false;
  h.resume();
  if (h.promise().error) {
    // Copied out because destroying the frame also destroys the promise that holds the error.
    auto error = h.promise().error;
    h.destroy();
    std::rethrow_exception(error);
  }
  if (h.done() || !h.promise().waiting) {
    h.destroy();
    return;
  }
  // The wait counts from this pass's time, not the entry's due time: due at 2.0 but run at 2.01, a
  // 1 s wait ends at 3.01.
  Push({now + h.promise().wait, 0, Kind::Resume, &owner, nullptr, {}, h});
}

void Scheduler::Push(Entry entry) {
  entry.order = nextOrder_++;
  entries_.push_back(std::move(entry));
}

void Scheduler::RunDue(double now) {
  // Take the due entries out first: whatever they schedule waits for a later pass.
  std::vector<Entry> due;
  // Entries not yet due move to the front; with now at 2.0, one due at 2.0000005 is taken as due.
  auto split = std::stable_partition(entries_.begin(), entries_.end(),
                                     [now](const Entry& e) { return e.due > now + kDueSlack; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(entries_.end()));
  entries_.erase(split, entries_.end());
  std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (std::size_t i = 0; i < due.size(); ++i) {
    Entry& e = due[i];
    // An earlier entry of this pass may have destroyed the target.
    if (e.component && e.component->IsDestroyed()) {
      Drop(e);
      continue;
    }
    switch (e.kind) {
      case Kind::Call:
        e.component->Invoke(e.name);
        break;
      case Kind::Resume:
        // Emptying the entry hands the frame to Resume, which destroys it or queues it again.
        Resume(*e.component, std::exchange(e.routine, {}), now);
        break;
      case Kind::Destroy:
        if (!e.object->IsDestroyed()) e.object->engine().Destroy(*e.object);
        break;
    }
  }
}

void Scheduler::Drop(Entry& entry) {
  if (entry.routine) entry.routine.destroy();
  entry.routine = {};
}

void Scheduler::Forget(const Component& component) {
  std::erase_if(entries_, [&](Entry& e) {
    // Delayed destroys hold a null component, so they never match here.
    if (e.component != &component) return false;
    Drop(e);
    return true;
  });
}

void Scheduler::Forget(const Object& object) {
  std::erase_if(entries_, [&](const Entry& e) { return e.object == &object; });
}

void Scheduler::Clear() {
  for (Entry& e : entries_) Drop(e);
  entries_.clear();
}

int Scheduler::PendingCalls(const Component& target, std::string_view name) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.kind == Kind::Call && e.component == &target && e.name == name;
  }));
}

}  // namespace platform
