/*
 * A handler turns SIGTERM and SIGINT into one flag to be polled; nothing clears it.
 */
#include "StopSignal.h"

#include <csignal>

namespace skyreach {

namespace {
// The type the language lets a signal handler write while ordinary code reads it.
volatile std::sig_atomic_t g_raised = 0;

extern "C" void OnStopSignal(int) { g_raised = 1; }
}  // namespace

void StopSignal::Install() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool StopSignal::Raised() { return g_raised != 0; }

}  // namespace skyreach
