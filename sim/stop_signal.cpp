#include "stop_signal.h"

#include <csignal>

namespace krsim {
namespace {

volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int) {
  g_stop = 1;
}

}  // namespace

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll and sleeps return early with EINTR
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() {
  return g_stop != 0;
}

}  // namespace krsim
