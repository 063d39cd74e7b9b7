// A shift's totals counted by the database, so a shift of thousands of units costs a few
// grouped rows instead of every unit: units per hour and verdict, failed units per reason,
// the newest units, and the first-pass yield overall and per step.
//
// First attempts are as the store counts them (Store::FirstPassYield): not marked rework,
// ended ok or failed, and no earlier attempt carried the same number. The statements here
// reach them through the indexes on both databases (the store's own query scans every unit
// on PostgreSQL), and the tests hold the two counts equal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/request_values.h"
#include "store/read_query.h"
#include "store/records.h"

namespace kr::dashboard {

struct ShiftTotals {
  struct HourCount {
    int64_t hourStart = 0;  // ms since the epoch, a whole hour
    std::string verdict;
    int64_t units = 0;
  };
  struct Yield {
    int64_t attempts = 0;
    int64_t passed = 0;
  };
  std::vector<HourCount> byHourAndVerdict;
  std::vector<std::pair<std::string, int64_t>> failedByReason;
  std::vector<store::UnitRecord> lastUnits;  // newest end first, without steps
  Yield firstPass;
  std::map<std::string, Yield> firstPassByStep;
};

// Reads the totals of the units that ended in `range`, the newest `lastUnits` of them listed.
store::ResultOf<ShiftTotals> ReadShiftTotals(store::ReadQuery& reader, const TimeRange& range,
                                             size_t lastUnits);

}  // namespace kr::dashboard
