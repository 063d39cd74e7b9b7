// kr-upgrade as a process of its own, run the way a script or a factory's software runs it:
// arguments, a working folder, standard output and error captured, the exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kr::testing {

class CliProcess {
 public:
  CliProcess() = default;
  ~CliProcess();  // kills it if it still runs
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Starts kr-upgrade with `args` in `folder`.
  bool Start(const std::vector<std::string>& args, const std::string& folder);
  void Signal(int signal) const;
  // The exit status (128 + signal when killed), or -1 when it still runs after `limit`.
  int Wait(std::chrono::milliseconds limit);

  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string outPath_;
  std::string errPath_;
};

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Runs kr-upgrade to its end (at most `limit`) and returns what it did.
CliRun RunCli(const std::vector<std::string>& args, const std::string& folder,
              std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

// Waits until `done` answers true, asking every 20 ms; false when `limit` passed first.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit);
// The kr-upgrade processes of this build still in the process table, a station's orphaned
// workers and zombies among them.
std::vector<long> KrUpgradeProcesses();
// Whether the process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool ProcessEnded(long pid);

// The lines of a program's output.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kr::testing
