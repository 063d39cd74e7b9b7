// The few operating-system services the command line and the station need beyond the core's
// platform seam: one implementation per operating system (os_posix.cpp, os_win32.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace kr::console {

// Whether `stream` is a terminal (progress is then redrawn in place).
bool IsTerminal(std::FILE* stream);

// Whether lines already written to the terminal `stream` can be redrawn (cursor movement).
bool CanRedrawLines(std::FILE* stream);

// Flushes `stream` and makes its bytes durable on disk before returning.
bool SyncFile(std::FILE* stream);

// Makes a serial device given by path reachable as COM port `comNumber`, for --port with a
// path. False (and `error` set) where the platform has no such paths.
bool MapDevicePath(const std::string& path, int comNumber, std::string& error);

// Lets the user's interrupt (Ctrl-C, and a polite request to end) call `onInterrupt` instead
// of ending the process; with null, Ctrl-C is ignored altogether (a station's workers leave
// it to the station).
void OnInterrupt(void (*onInterrupt)());

// Writing to a pipe whose reader has gone fails instead of ending the process: a worker
// whose station was killed finishes the step under way (a firmware upload among them).
void SurviveClosedOutput();

// The path of this program, to start copies of it.
std::string SelfPath(const char* argv0);

}  // namespace kr::console
