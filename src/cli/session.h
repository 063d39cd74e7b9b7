// One command's time with the device: the console in place of the dialog, the connection
// the command needs, and its end (the device out of update mode, the port closed, the
// result reported).
#pragma once

#include <string>

#include "cli/console_host.h"
#include "cli/reporter.h"

namespace kr::cli {

// The port of --port, or the scan when none was named.
struct PortChoice {
  bool scan = true;
  int comNumber = 0;
};

class Session {
 public:
  Session(Reporter& reporter, PortChoice port);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // "Auto Open COM Port" on the chosen port: finds the device, enters update mode and reads
  // its identity. True when the device is in update mode.
  bool Connect();
  // Finds the device's port without entering update mode: the port stays open and the COM
  // list points at it (the GPS test opens it from there).
  bool Locate();
  // Whether the last identity read found a valid record.
  bool IdentityValid() const;
  // Emits the identity the last read showed.
  void ReportIdentity();

  // The exit status so far: the first failure shown, or `otherwise`.
  int Outcome(int otherwise = 0) const;
  // Ends the exchange if a port is still open, reports the result and returns `code`.
  int Finish(const char* command, int code, const std::string& reason = "");

  // Whether the firmware upgrade reached its end (where the dialog ends the program).
  bool Upgraded() const;

  Reporter& reporter;
  ConsoleHost host;

 private:
  PortChoice port_;
};

}  // namespace kr::cli
