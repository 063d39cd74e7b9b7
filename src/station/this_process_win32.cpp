/*
 * Windows versions of the host name, the process id and the liveness check, each built on one or
 * two Win32 calls.
 */
#include <windows.h>

#include "station/this_process.h"

namespace kr::station {

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) && name[0] ? name : "localhost";
}

int64_t ThisProcessId() {
  return int64_t(GetCurrentProcessId());
}

bool ProcessRunning(int64_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  // A refused open still shows that a process with this id exists, so it counts as running.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace kr::station
