// What a station left in its store, read back for the station's tests: each unit attempt as
// a row of named fields (port, serial, fw_before, fw_after, verdict, reason, and each step's
// result under the step's name), oldest first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/store.h"

namespace kr::testing {

using UnitRow = std::map<std::string, std::string>;

// The unit rows of the store at `location`; none when it cannot be opened.
std::vector<UnitRow> StoreUnitRows(const std::string& location);
// Every serial number the store holds, lowest first.
std::vector<store::SerialRecord> StoreSerials(const std::string& location);

}  // namespace kr::testing
