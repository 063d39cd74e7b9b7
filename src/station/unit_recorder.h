// Where the station records each unit it ends: one record a unit, whatever became of it.
// The CSV production log is one such recorder; a shared store can be another.
#pragma once

#include <map>
#include <string>

#include "station/recipe.h"

namespace kr::station {

struct StepOutcome {
  std::string result;  // "ok", or what went wrong ("connection-lost", "skipped", ...)
  double seconds = 0;
};

struct UnitRecord {
  std::string time;  // when the unit ended, UTC
  std::string port;
  std::string serial;  // empty when the recipe wrote none
  std::string fwBefore;
  std::string fwAfter;
  std::map<Step, StepOutcome> steps;
  std::string verdict;  // "ok", "failed", "stopped"
};

class UnitRecorder {
 public:
  virtual ~UnitRecorder() = default;
  // False when the record could not be kept.
  virtual bool Record(const UnitRecord& unit) = 0;
};

}  // namespace kr::station
