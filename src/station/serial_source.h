// Where the station's serial numbers come from: a number is recorded durably before any
// device sees it and is never handed out twice; the device's read-back confirms it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kr::station {

enum class IssueFailure {
  kUsedUp,        // the range has no number left
  kCannotRecord,  // the number could not be recorded before use
};

struct IssuedSerial {
  std::optional<uint32_t> serial;
  IssueFailure failure = IssueFailure::kUsedUp;  // why there is none
  std::string message;                           // what went wrong, for kCannotRecord
  // The unit already held `serial`, verified in this series, and keeps it (rework).
  bool kept = false;
};

class SerialSource {
 public:
  virtual ~SerialSource() = default;
  // The number for the unit on `port`, which holds `held` (none without a valid record): the
  // held one again when it is verified in this series and reworked units keep theirs,
  // otherwise the next, recorded before it is returned.
  virtual IssuedSerial Issue(const std::string& port, std::optional<uint32_t> held) = 0;
  // The worker is about to write `serial` into the unit: from now on it may be on a device.
  virtual bool MarkWritten(uint32_t serial) = 0;
  // Records that the unit on `port` now holds `serial`.
  virtual bool Confirm(uint32_t serial, const std::string& port) = 0;
};

}  // namespace kr::station
