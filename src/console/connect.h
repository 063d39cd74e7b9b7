// Connecting as "Auto Open COM Port" does, within the connect limit, for the command line
// and the station's workers alike.
#pragma once

#include <functional>

#include "console/limits.h"
#include "operations/operations.h"

namespace kr::console {

// Finds the device on `port` (or by the scan), brings it into update mode and reads its
// identity. The scan's read ends 50 ms after the banner it caught; when the process is held
// up for longer than that, the next banner lands in front of the update-mode answer. An
// operator clicks again, and so does this, up to three times in all: nothing but the tokens
// went out. `onRetry` is told before each further try.
ops::ConnectResult ConnectWithin(const ops::PortChoice& port, Observer* observer,
                                 const TimeLimits& limits,
                                 const std::function<void()>& onRetry = nullptr);

}  // namespace kr::console
