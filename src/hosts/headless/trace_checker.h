#pragma once
// Checks a match trace against the events the game declares (match/trace_event.h): every line a
// JSON object stamped with its match, frame and time, and each known event carrying exactly its
// declared fields, in their order, with values of the kinds README's trace table gives. Events
// the checker does not know are allowed, so a trace written by a newer game still reads.
#include <istream>
#include <string>
#include <vector>

namespace hosts {

struct TraceProblem {
  /// The line's number in the file, from 1.
  int line = 0;
  std::string what;
};

struct TraceCheck {
  int lines = 0;
  std::vector<TraceProblem> problems;
};

/// Reads `trace` to its end; a line that does not fit gives one problem (its first).
TraceCheck CheckTrace(std::istream& trace);

}  // namespace hosts
