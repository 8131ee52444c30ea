// The trace readers of the match fixture, compiled once: the JSON they read stays out of the
// tests that never look at a trace.
#include "support/match_fixture.h"

#include "platform/core/trace.h"

namespace testing_support {

std::vector<platform::TraceFields> Events(const platform::Trace& trace, const std::string& event) {
  std::vector<platform::TraceFields> out;
  for (const auto& line : trace.lines())
    if (line["event"] == event) out.push_back(line);
  return out;
}

std::vector<platform::TraceFields> MatchTest::Events(const std::string& event) const {
  return testing_support::Events(host_->engine().trace(), event);
}

}  // namespace testing_support
