#pragma once
// Ctrl-C (SIGINT) and SIGTERM as a request to stop: a run that catches them ends where it is,
// as if its last match had ended (the trace's summary, the recording, the simulation's clean-up
// all done), instead of dying in the middle of a file.
namespace hosts {

class StopSignal {
 public:
  /// From here on SIGINT and SIGTERM only ask this process (and the children it forks) to stop.
  /// A system call they interrupt returns EINTR rather than going on.
  static void Catch();
  /// True once one of them has arrived.
  static bool Requested();
  /// The signal that arrived, or 0.
  static int Which();
};

}  // namespace hosts
