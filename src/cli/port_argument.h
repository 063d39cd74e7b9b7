// The --port argument: "COMn", or on Linux a device path such as /dev/ttyUSB0.
#pragma once

#include <string>

#include "cli/session.h"

namespace kr::cli {

// Empty text: the scan. False (and `error` set) for a port that cannot be named so. A device
// path is made reachable as a COM number here unless `checkOnly`.
bool ParsePortArgument(const std::string& text, PortChoice& port, std::string& error,
                       bool checkOnly = false);

}  // namespace kr::cli
