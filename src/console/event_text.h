// The core's events in the command line's own words, for progress lines, JSON and the
// station's board.
#pragma once

#include <string>

#include "protocol/events.h"

namespace kr::console {

struct EventLine {
  const char* what;  // a fixed tag: "update-mode", "programming", "test-failed", ...
  std::string text;  // one line for a person; empty for the transfer events (progress)
};

EventLine DescribeEvent(const Event& event);

}  // namespace kr::console
