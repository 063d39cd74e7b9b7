// The commands on the production store: reports of the units, of one serial number's history
// and of first-pass yield, and the import of a journal-and-CSV station's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kr::cli {

struct StoreArguments {
  std::string db;  // the store's location, as the station takes it
  bool json = false;
  bool csv = false;
  std::string from, to;  // "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SSZ", UTC
  std::string station;
  std::string verdict;
  int64_t serial = 0;
  std::string journal, log, series = "default";
  std::optional<int64_t> serialFrom, serialTo;  // the series' range, when the store lacks it
};

int RunReportUnits(const StoreArguments& args);
int RunReportSerial(const StoreArguments& args);
int RunReportYield(const StoreArguments& args);
int RunStoreImport(const StoreArguments& args);

}  // namespace kr::cli
