// The production station: the recipe on every port at once, one worker process per port,
// serial numbers from a journal, a production log row per unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/reporter.h"
#include "cli/station/recipe.h"

namespace kr::cli {

struct StationOptions {
  std::vector<std::string> ports;
  std::vector<Step> recipe;
  std::optional<uint32_t> serialFrom;
  std::optional<uint32_t> serialTo;
  bool loop = false;
  std::string journalPath;
  std::string logPath;
  std::string voiceFolder;  // absolute, or empty
  std::string gpsFile;      // absolute
};

// `self` starts the workers (this program's own path).
int RunStation(const StationOptions& options, const std::string& self, Reporter& reporter);

}  // namespace kr::cli
