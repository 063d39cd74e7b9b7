#include "station_store_view.h"

#include <algorithm>

namespace kr::testing {

std::vector<UnitRow> StoreUnitRows(const std::string& location) {
  std::vector<UnitRow> rows;
  store::OpenOptions readOnly;
  readOnly.readOnly = true;
  auto opened = store::OpenStore(location, readOnly);
  if (!opened.ok()) return rows;
  const auto units = opened.value->Units(store::UnitQuery{});
  for (const store::UnitRecord& unit : units.value) {
    UnitRow row = {{"port", unit.port},
                   {"serial", unit.serial ? std::to_string(*unit.serial) : ""},
                   {"fw_before", unit.fwBefore},
                   {"fw_after", unit.fwAfter},
                   {"verdict", store::VerdictName(unit.verdict)},
                   {"reason", unit.reason},
                   {"rework", unit.rework ? "1" : "0"},
                   {"station", unit.station}};
    for (const store::StepRecord& step : unit.steps) row[step.name] = step.result;
    rows.push_back(row);
  }
  // The store answers newest first.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

std::vector<store::SerialRecord> StoreSerials(const std::string& location) {
  store::OpenOptions readOnly;
  readOnly.readOnly = true;
  auto opened = store::OpenStore(location, readOnly);
  if (!opened.ok()) return {};
  std::vector<store::SerialRecord> serials;
  const auto series = opened.value->Series();
  for (const store::SeriesInfo& info : series.value)
    for (int64_t serial = info.first; serial < info.next; ++serial) {
      const auto found = opened.value->FindSerial(serial);
      if (found.ok() && found.value) serials.push_back(*found.value);
    }
  return serials;
}

}  // namespace kr::testing
