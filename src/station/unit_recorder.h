// Where the station records each unit it handles: one record an attempt, begun when the unit
// first answers and ended whatever became of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "station/recipe.h"

namespace kr::station {

struct StepOutcome {
  std::string result;  // "ok", or what went wrong ("connection-lost", "skipped", ...)
  double seconds = 0;
};

struct UnitRecord {
  std::string port;
  std::optional<uint32_t> serial;  // none when the recipe wrote none
  std::string fwBefore;
  std::string fwAfter;
  std::vector<std::pair<Step, StepOutcome>> steps;  // in the order the recipe runs them
  std::string verdict;                              // "ok", "failed", "stopped"
  std::string reason;                               // why it failed or stopped
};

class UnitRecorder {
 public:
  virtual ~UnitRecorder() = default;
  // The unit on `port` answered its first identity read.
  virtual bool Begin(const std::string& port, const std::string& fwBefore) = 0;
  // The unit on `port` ended; false when the record could not be kept.
  virtual bool Record(const UnitRecord& unit) = 0;
};

}  // namespace kr::station
