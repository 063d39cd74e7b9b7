// What the station asks of the core beyond the operator's operations: whether a port can be
// opened at all, at start, and taking a unit out of update mode when the process that held
// its exchange is gone (its worker was killed or crashed in the middle of a step): the device
// stays in update mode across a close of its port, and shows no banner there.
#pragma once

#include "operations/operations.h"

namespace kr::ops {

// Opens COM `comNumber` and closes it again at once, sending and reading nothing. kPortMissing,
// kPortInUse or kCannotOpenPort when it would not open.
Result TryPort(int comNumber);

// Opens COM `comNumber`, sends the exit token and closes the port again, whatever state the
// device is in (an idle device ignores the token). kCannotOpenPort when the port would not
// open.
Result ReleaseDevice(int comNumber);

}  // namespace kr::ops
