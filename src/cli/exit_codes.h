// The exit statuses of kr-upgrade, and how a message the core shows maps onto them.
#pragma once

#include <string>

namespace kr::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,              // a wrong command line, or a field value the device refuses
  kExitNoDevice = 3,           // no port shows the device's banner, or the port cannot be opened
  kExitUpdateModeRefused = 4,  // the device did not answer the enter token
  kExitDeviceRefused = 5,      // checksum error, wrong device family, no identity record
  kExitConnectionLost = 6,     // the device went away during an exchange
  kExitFileError = 7,          // a payload, identity or dump file could not be read or written
  kExitTestFailed = 8,         // a self-test or a production unit reported a failure
  kExitInterrupted = 9,        // the station was stopped before every unit was done
};

// What a message box's text means for the exit status: kExitOk for a message that reports
// success; `otherwise` for a text this table does not know.
ExitCode ExitCodeForMessage(const std::string& text, ExitCode otherwise);

// A short word for each status, for the result line and the production log.
const char* ExitCodeName(int code);

}  // namespace kr::cli
