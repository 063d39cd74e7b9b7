// A worker of the station: runs the recipe on the units of one port and tells the station
// about it, one JSON object per line on its standard output. The station answers on the
// worker's standard input: "serial N" or "no-serial" to a request for a serial number, and
// "stop" to finish the step under way and start no other.
#pragma once

#include <string>
#include <vector>

#include "cli/session.h"
#include "cli/station/recipe.h"

namespace kr::cli {

struct WorkerOptions {
  PortChoice port;
  std::vector<Step> recipe;
  bool loop = false;
  std::string voiceFolder;  // absolute, or empty for the working directory
  std::string gpsFile;      // absolute
};

int RunWorker(const WorkerOptions& options);

}  // namespace kr::cli
