// The production station: the recipe on every port at once, one worker process per port,
// serial numbers and one record per unit in the production store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/limits.h"
#include "console/port_argument.h"
#include "station/recipe.h"

namespace kr::station {

struct StationOptions {
  std::vector<console::PortArgument> ports;  // as named, each reached by its own worker
  std::vector<Step> recipe;
  std::optional<uint32_t> serialFrom;
  std::optional<uint32_t> serialTo;
  bool loop = false;
  std::string db;    // the store: a SQLite file or a postgresql:// URL
  std::string name;  // this station's name in the store
  std::string series = "default";
  bool reworkNew = false;   // a unit that holds a verified number gets a fresh one
  std::string voiceFolder;  // absolute, or empty
  std::string gpsFile;      // absolute
  console::TimeLimits limits;
  bool json = false;  // events as JSON lines instead of the board
};

// `self` starts the workers (this program's own path). The exit status.
int RunStation(const StationOptions& options, const std::string& self);

}  // namespace kr::station
