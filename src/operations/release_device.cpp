#include "operations/release_device.h"

#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr::ops {

Result ReleaseDevice(int comNumber) {
  Result result;
  result.comNumber = comNumber;
  ClosePort();
  // A refused line setting leaves the port open; the token still goes out as it is.
  if (!OpenComNumber(comNumber, kDeviceBaudRate) && !portHandle) {
    result.outcome = Outcome::kCannotOpenPort;
    return result;
  }
  SendExit();
  ClosePort();
  return result;
}

}  // namespace kr::ops
