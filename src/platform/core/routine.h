#pragma once
// Routines: game logic that waits seconds of game time between its steps, written as a C++20
// coroutine. `co_await WaitSeconds(2.0f)` hands control back to the engine until the time has
// passed. The engine resumes routines between frame steps, never inside one.
#include <coroutine>
#include <exception>
#include <utility>

namespace platform {

class Routine {
 public:
  struct promise_type {
    float wait = 0.0f;        // seconds asked for by the latest co_await
    bool waiting = false;     // suspended on a wait, not finished
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  /// Gives up ownership of the coroutine frame (the scheduler keeps it).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Awaitable: suspends the routine for `seconds` of game time.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = seconds;
    h.promise().waiting = true;
  }
  void await_resume() const noexcept {}
};

}  // namespace platform
