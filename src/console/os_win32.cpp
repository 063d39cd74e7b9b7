/*
 * Windows versions of the console services: _isatty and the console mode for terminals,
 * FlushFileBuffers for durable writes, GetModuleFileNameA for the program's path, and a console
 * control handler for Ctrl-C and Ctrl-Break. Device paths are refused, since ports are named COMn
 * here.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "console/os.h"

namespace kr::console {
namespace {

void (*interruptHandler)() = nullptr;

BOOL WINAPI HandleConsoleEvent(DWORD event) {
  // Other console events return FALSE, so the next handler or the default action deals with them.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interruptHandler) interruptHandler();
  return TRUE;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return ::_isatty(::_fileno(stream)) != 0;
}

bool CanRedrawLines(std::FILE* stream) {
  if (!IsTerminal(stream)) return false;
  HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  // Redrawing needs virtual terminal processing, so this check also turns it on.
  return ::GetConsoleMode(console, &mode) &&
         ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool SyncFile(std::FILE* stream) {
  if (std::fflush(stream) != 0) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

bool MapDevicePath(const std::string& path, int, std::string& error) {
  error = "on Windows a port is named COMn, not " + path;
  return false;
}

void SurviveClosedOutput() {}  // a write to a closed pipe only fails here

std::string SelfPath(const char* argv0) {
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer size means the path was cut short, so argv0 is used.
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string(argv0);
}

void OnInterrupt(void (*onInterrupt)()) {
  interruptHandler = onInterrupt;
  if (onInterrupt)
    ::SetConsoleCtrlHandler(HandleConsoleEvent, TRUE);
  else
    ::SetConsoleCtrlHandler(nullptr, TRUE);  // ignore Ctrl-C
}

}  // namespace kr::console
