// Runs kr-sim, the simulated detector, as a child process of a test: starts it with any
// scenario and fault options, waits until its port link exists, reads the bytes it
// received and its event report, and stops it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kr::testing {

struct SimLaunch {
  // Scenario and fault options as on kr-sim's command line. --link, --log and --report
  // are added by SimProcess; do not pass them here.
  std::vector<std::string> args;
  // Where the link to the port goes (a KR_COM_DIR/COMn, a Wine dosdevices/comN);
  // empty: "port" inside the process's own folder.
  std::string link;
  // The kr-sim executable; empty: the KR_SIM_PATH this file was compiled with.
  std::string binary;
};

class SimProcess {
 public:
  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  // Stops the simulator if it still runs and removes its folder.
  ~SimProcess();

  // Starts kr-sim and waits until it has printed its slave path and made its link.
  // False (and nothing left running) when it did not get there within `timeout`.
  bool Start(const SimLaunch& launch,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  const std::string& LinkPath() const { return link_; }
  const std::string& SlavePath() const { return slave_; }
  // The folder that holds the byte log, the report and kr-sim's stdout.
  const std::string& Folder() const { return folder_; }
  pid_t Pid() const { return pid_; }

  // Every byte kr-sim has received so far (its --log file).
  std::string ReceivedBytes() const;
  // The lines of its --report file so far.
  std::vector<std::string> ReportLines() const;
  // Waits until the report holds a line that starts with `prefix`; returns that line,
  // or an empty text on time-out.
  std::string WaitForReport(const std::string& prefix, std::chrono::milliseconds timeout) const;
  // Waits until kr-sim has received at least `count` bytes.
  bool WaitForReceived(size_t count, std::chrono::milliseconds timeout) const;

  bool Running();
  // Waits for kr-sim to end by itself; its exit status (128 + signal when killed), or -1
  // when it is still running after `timeout`.
  int WaitExit(std::chrono::milliseconds timeout);
  // Sends SIGTERM (SIGKILL if it does not end in `timeout`); returns the exit status as
  // WaitExit does. Returns the earlier status when it had already ended.
  int Stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

 private:
  std::string ReadFile(const std::string& name) const;

  pid_t pid_ = -1;
  int status_ = -1;
  std::string folder_;
  std::string link_;
  std::string slave_;
};

}  // namespace kr::testing
