/*
 * Maps each exit status to the short word written to the production log; a value outside the enum
 * falls through the switch and reads as "failed".
 */
#include "console/exit_status.h"

namespace kr::console {

const char* ExitStatusWord(ExitStatus status) {
  switch (status) {
    case ExitStatus::kOk:
      return "ok";
    case ExitStatus::kUsage:
      return "usage";
    case ExitStatus::kNoDevice:
      return "no-device";
    case ExitStatus::kUpdateModeRefused:
      return "update-mode-refused";
    case ExitStatus::kDeviceRefused:
      return "device-refused";
    case ExitStatus::kConnectionLost:
      return "connection-lost";
    case ExitStatus::kFileError:
      return "file-error";
    case ExitStatus::kFailed:
      return "failed";
    case ExitStatus::kStopped:
      return "stopped";
    case ExitStatus::kSerialsUsedUp:
      return "serials-used-up";
  }
  return "failed";
}

}  // namespace kr::console
