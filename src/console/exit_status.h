// The exit statuses of kr-upgrade, for the command line and the station alike.
#pragma once

namespace kr::console {

enum class ExitStatus : int {
  kOk = 0,
  kUsage = 2,              // a wrong command line, or a field value the record refuses
  kNoDevice = 3,           // no device on the port or the scan; the port missing or in use
  kUpdateModeRefused = 4,  // the device did not answer the enter token
  kDeviceRefused = 5,      // checksum error, wrong family, other firmware, no identity record
  kConnectionLost = 6,     // the device went away, stopped answering, or the dump came short
  kFileError = 7,          // a payload, identity or dump file could not be read or written
  kFailed = 8,             // a self-test or a production unit reported a failure
  kStopped = 9,            // the station was stopped before every unit was done
  kSerialsUsedUp = 10,     // the station's serial-number range has no number left
};

inline int Code(ExitStatus status) {
  return static_cast<int>(status);
}

// A short word for each status: the result of a step in the production log.
const char* ExitStatusWord(ExitStatus status);

}  // namespace kr::console
