// A worker of the station: runs the recipe on the units of one port and tells the station
// about it through the worker protocol (its standard output); the station answers on its
// standard input. A worker whose station has gone finishes the step under way and ends.
#pragma once

#include <string>
#include <vector>

#include "console/limits.h"
#include "console/port_argument.h"
#include "station/recipe.h"

namespace kr::station {

struct WorkerOptions {
  console::PortArgument port;
  std::vector<Step> recipe;
  bool loop = false;
  // A unit is on the port already: the worker before this one ended in the middle of it.
  // The worker waits for it to go before it looks for the next.
  bool awaitDeparture = false;
  std::string voiceFolder;  // absolute, or empty for the working directory
  std::string gpsFile;      // absolute
  console::TimeLimits limits;
};

int RunWorker(const WorkerOptions& options);

}  // namespace kr::station
