// Who this station is on its PC, for the store's station row: the host's name, this process's
// id, and whether another process of this host still runs.
#pragma once

#include <cstdint>
#include <string>

namespace kr::station {

// The PC's name ("localhost" when the system will not say).
std::string HostName();
int64_t ThisProcessId();
// Whether the process `pid` of this host still runs.
bool ProcessRunning(int64_t pid);

}  // namespace kr::station
