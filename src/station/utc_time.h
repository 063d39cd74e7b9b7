// The time of an event as the journal and the production log write it: UTC, to the second.
#pragma once

#include <string>

namespace kr::cli {

std::string UtcTimestamp();

}  // namespace kr::cli
