// Orderly shutdown on SIGTERM, SIGINT and SIGHUP: the handlers only raise a flag, and every
// wait in the simulator is short enough to notice it promptly.
#pragma once

namespace krsim {

void installStopHandlers();
bool stopRequested();

}  // namespace krsim
