#pragma once
// Things that happen later: calls of a component's method by name after a delay, routines that
// wait game time, and delayed destroys. They are run by the engine between frame steps, the
// ones due earliest first and, among equals, in the order they were asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/routine.h"

namespace platform {

class Component;
class Object;

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  /// Calls `target`'s published method `name` at game time `due`. Unknown names throw.
  void CallAt(Component& target, std::string name, double due);
  /// Starts `routine` for `owner`: runs it to its first wait now; it dies with `owner`.
  void Start(Component& owner, Routine routine, double now);
  /// Destroys `object` at game time `due`.
  void DestroyAt(Object& object, double due);

  /// Runs everything due at `now`; work scheduled meanwhile waits for a later pass.
  void RunDue(double now);
  /// Drops everything that belongs to `component` (it is being destroyed).
  void Forget(const Component& component);
  /// Drops delayed destroys of `object`.
  void Forget(const Object& object);
  /// Drops everything (scene unload).
  void Clear();

  /// Number of pending entries, for tests.
  std::size_t PendingCount() const { return entries_.size(); }
  /// Pending calls of `name` on `target`, for tests.
  int PendingCalls(const Component& target, std::string_view name) const;

 private:
  enum class Kind { Call, Resume, Destroy };
  struct Entry {
    double due;
    std::uint64_t order;
    Kind kind;
    Component* component = nullptr;
    Object* object = nullptr;
    std::string name;
    Routine::Handle routine;
  };

  void Resume(Component& owner, Routine::Handle h, double now);
  void Push(Entry entry);
  static void Drop(Entry& entry);

  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace platform
