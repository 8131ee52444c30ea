#include "hosts/headless/stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace hosts {

namespace {

volatile std::sig_atomic_t caught = 0;

void OnSignal(int signal) { caught = signal; }

}  // namespace

void StopSignal::Catch() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for a child or a pipe comes back to look
  for (const int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

bool StopSignal::Requested() { return caught != 0; }

int StopSignal::Which() { return caught; }

}  // namespace hosts
