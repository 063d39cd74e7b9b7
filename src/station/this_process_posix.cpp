#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "station/this_process.h"

namespace kr::station {

std::string HostName() {
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "localhost";
}

int64_t ThisProcessId() {
  return getpid();
}

bool ProcessRunning(int64_t pid) {
  // A process of another user answers EPERM: it runs all the same.
  return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

}  // namespace kr::station
