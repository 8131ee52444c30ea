#include "platform/core/trace.h"

#include <cmath>
#include <ostream>

namespace platform {

void Trace::SetClock(int match, long frame, double time) {
  match_ = match;
  frame_ = frame;
  // Microseconds are plenty for a trace, and keep the lines short and readable.
  time_ = std::round(time * 1e6) / 1e6;
}

void Trace::Emit(std::string_view event, const TraceFields& fields) {
  if (listener_) listener_(event, fields);
  if (!enabled()) return;
  TraceFields line;
  line["match"] = match_;
  line["frame"] = frame_;
  line["time"] = time_;
  line["event"] = event;
  if (fields.is_object())
    for (const auto& [key, value] : fields.items()) line[key] = value;
  if (out_) *out_ << line.dump() << '\n';
  if (keep_) lines_.push_back(std::move(line));
}

}  // namespace platform
