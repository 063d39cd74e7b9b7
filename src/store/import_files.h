// Reading the files of the station that kept a journal and a CSV log: the serial-number
// journal ("issued N PORT TIME" / "confirmed N PORT TIME") and the production log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace kr::store::detail {

struct JournalNumber {
  int64_t serial = 0;
  std::string port;
  int64_t issuedAt = 0;
  std::optional<int64_t> confirmedAt;
  int line = 0;  // where it was issued
};

struct LoggedUnit {
  UnitRecord unit;  // station, id and rework left for the importer
  int line = 0;
};

// Each false answer sets `error` to "<path> line N: what is wrong".
bool ReadJournal(const std::string& path, std::vector<JournalNumber>& numbers, std::string& error);
bool ReadProductionLog(const std::string& path, std::vector<LoggedUnit>& units, std::string& error);

}  // namespace kr::store::detail
