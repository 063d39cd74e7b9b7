/*
 * POSIX versions of the console services: isatty for terminals, fsync for durable writes,
 * /proc/self/exe for the program's path, and sigaction for SIGINT and SIGTERM. A device path is
 * mapped by a COMn symlink in a private temporary folder whose path is exported as KR_COM_DIR. The
 * folder is made on the first mapping and removed by a static object's destructor when the process
 * ends.
 */
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/os.h"

namespace kr::console {
namespace {

// Set by OnInterrupt and read by the signal handler.
void (*interruptHandler)() = nullptr;

extern "C" void HandleInterrupt(int) {
  if (interruptHandler) interruptHandler();
}

// The private folder of COMn links that the POSIX serial backend reads through KR_COM_DIR.
struct MappedPorts {
  std::string folder;
  ~MappedPorts() {
    std::error_code ignored;
    // Removal errors are ignored; nothing is made until a first mapping.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
} mappedPorts;

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

bool CanRedrawLines(std::FILE* stream) {
  return IsTerminal(stream);
}

bool SyncFile(std::FILE* stream) {
  return std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
}

bool MapDevicePath(const std::string& path, int comNumber, std::string& error) {
  std::error_code failure;
  if (!std::filesystem::exists(path, failure)) {
    error = "no such device: " + path;
    return false;
  }
  // The folder is made once; later mappings add links to the same folder.
  if (mappedPorts.folder.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path(failure) / "kr-upgrade-ports-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then names the folder it created.
    if (!::mkdtemp(pattern.data())) {
      error = "cannot make a folder for the port link";
      return false;
    }
    mappedPorts.folder = pattern;
  }
  const std::filesystem::path link =
      std::filesystem::path(mappedPorts.folder) / ("COM" + std::to_string(comNumber));
  // Removes a link left by an earlier mapping to the same number; the target is made absolute so
  // the link works from any working folder.
  std::filesystem::remove(link, failure);
  std::filesystem::create_symlink(std::filesystem::absolute(path, failure), link, failure);
  if (failure) {
    error = "cannot link " + path + ": " + failure.message();
    return false;
  }
  ::setenv("KR_COM_DIR", mappedPorts.folder.c_str(), 1);
  return true;
}

void SurviveClosedOutput() {
  ::signal(SIGPIPE, SIG_IGN);
}

std::string SelfPath(const char* argv0) {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  // Falls back to argv0 where /proc/self/exe cannot be read.
  return failure ? std::string(argv0) : self.string();
}

void OnInterrupt(void (*onInterrupt)()) {
  interruptHandler = onInterrupt;
  struct sigaction action {};
  // With no handler SIGINT is ignored and SIGTERM keeps its current action, since it is installed
  // only alongside a handler.
  action.sa_handler = onInterrupt ? HandleInterrupt : SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  if (onInterrupt) sigaction(SIGTERM, &action, nullptr);
}

}  // namespace kr::console
