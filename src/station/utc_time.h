// The time of an event as the journal and the production log write it: UTC, to the second.
#pragma once

#include <string>

namespace kr::station {

std::string UtcTimestamp();

}  // namespace kr::station
