#include "platform/core/trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

namespace platform {

double TraceRound(double value, int decimals) {
  static constexpr std::array<double, 10> kScales{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double scale = kScales[static_cast<std::size_t>(std::clamp(decimals, 0, 9))];
  // Adding zero turns a rounded -0 into 0.
  return std::round(value * scale) / scale + 0.0;
}

void Trace::SetClock(int match, long frame, double time) {
  match_ = match;
  frame_ = frame;
  // Microseconds are plenty for a trace, and keep the lines short and readable.
  time_ = TraceRound(time, 6);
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
