// A port as the command line names it: "COMn" in any case and with any leading zeros
// ("COM3", "com03"), or on Linux a device path such as /dev/ttyUSB0.
#pragma once

#include <string>

#include "operations/operations.h"

namespace kr::console {

struct PortArgument {
  ops::PortChoice choice;  // the scan when no port was named
  std::string name;        // "COM3" however it was spelt, or the absolute path; empty: the scan
};

// Empty text: the scan. False (and `error` set) for a port that cannot be named so. A device
// path is made reachable as a COM number of this process unless `checkOnly`.
bool ParsePortArgument(const std::string& text, PortArgument& port, std::string& error,
                       bool checkOnly = false);

}  // namespace kr::console
