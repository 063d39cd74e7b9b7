// Where the station's serial numbers come from: a number is recorded durably before any
// device sees it and is never handed out twice; the device's read-back confirms it. The
// journal file is one such source; a shared store can be another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr::station {

enum class IssueFailure {
  kUsedUp,        // the range has no number left
  kCannotRecord,  // the number could not be recorded before use
};

struct IssuedSerial {
  std::optional<uint32_t> serial;
  IssueFailure failure = IssueFailure::kUsedUp;  // why there is none
};

class SerialSource {
 public:
  virtual ~SerialSource() = default;
  // Numbers handed out in earlier runs whose device never confirmed them, in order.
  virtual std::vector<uint32_t> Unconfirmed() const = 0;
  // The next number for the unit on `port`, recorded before it is returned.
  virtual IssuedSerial Issue(const std::string& port) = 0;
  // Records that the unit on `port` now holds `serial`.
  virtual bool Confirm(uint32_t serial, const std::string& port) = 0;
};

}  // namespace kr::station
