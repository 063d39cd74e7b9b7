#include "operations/station_ops.h"

#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr::ops {
namespace {

// Enough for a banner; what is read only marks time.
constexpr int kReadBytes = 64;

}  // namespace

Result TryPort(int comNumber) {
  Result result;
  result.comNumber = comNumber;
  ClosePort();
  const bool opened = OpenComNumber(comNumber, kDeviceBaudRate);
  const bool held = portHandle != nullptr;
  ClosePort();
  if (opened || held) return result;
  switch (LastOpenFailure()) {
    case platform::OpenFailure::kMissing:
      result.outcome = Outcome::kPortMissing;
      break;
    case platform::OpenFailure::kInUse:
      result.outcome = Outcome::kPortInUse;
      break;
    case platform::OpenFailure::kNone:
    case platform::OpenFailure::kOther:
      result.outcome = Outcome::kCannotOpenPort;
      break;
  }
  return result;
}

Result ReleaseDevice(int comNumber) {
  Result result;
  result.comNumber = comNumber;
  ClosePort();
  // A refused line setting leaves the port open; the token still goes out as it is.
  if (!OpenComNumber(comNumber, kDeviceBaudRate) && !portHandle) {
    result.outcome = Outcome::kCannotOpenPort;
    return result;
  }
  uint8_t scratch[kReadBytes];
  // One read's time-out first: the device takes in the port's opening, as after the close that
  // ended the exchange, before the token comes.
  ReadPort(scratch, kReadBytes);
  SendExit();
  // And one after, so that it reads the token before the close discards what is unread.
  ReadPort(scratch, kReadBytes);
  ClosePort();
  return result;
}

}  // namespace kr::ops
