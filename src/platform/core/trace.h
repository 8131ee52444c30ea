#pragma once
// The match trace: one JSON object per line, stamped with the match (scene load), the frame and
// the game time. The game declares and emits its events; the host decides where they go.
#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/trace_fields.h"

namespace platform {

/// `value` rounded to `decimals` places (0 to 9), as every number the trace writes is: short to
/// read, the same on every run, and never "-0".
double TraceRound(double value, int decimals);

class Trace {
 public:
  /// Sends lines to `out` (nullptr: nowhere). The stream must outlive the trace.
  void WriteTo(std::ostream* out) { out_ = out; }
  /// Keeps every line in memory too, for tests.
  void KeepInMemory(bool keep) { keep_ = keep; }
  bool enabled() const { return out_ != nullptr || keep_; }
  /// Hands every event to `listener` as it is emitted, whether or not lines are written (the
  /// window's sound and effects follow the match this way); an empty function removes it. The
  /// listener may read the scene but must not change it.
  void SetListener(std::function<void(std::string_view event, const TraceFields& fields)> listener) {
    listener_ = std::move(listener);
  }

  /// Stamps later lines with this match number, frame and time [seconds].
  void SetClock(int match, long frame, double time);
  /// Emits one event with its fields (an object, or null for none).
  void Emit(std::string_view event, const TraceFields& fields = TraceFields());
  const std::vector<TraceFields>& lines() const { return lines_; }

 private:
  std::function<void(std::string_view, const TraceFields&)> listener_;
  std::ostream* out_ = nullptr;
  bool keep_ = false;
  int match_ = 0;
  long frame_ = 0;
  double time_ = 0.0;
  std::vector<TraceFields> lines_;
};

}  // namespace platform
