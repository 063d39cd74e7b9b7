// The line as the page draws it: stations by name, each with its ports in natural order
// (COM2 before COM10).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/records.h"

namespace kr::dashboard {

// {"now", "stations": [{"name", "host", "state", "message", "started_at", "gone", "ports":
// [{"port", "state", "step_index", "step_count", "step_name", "progress", "serial",
// "unit_id", "since", "message"}]}]}. A station is gone when its heartbeat is older than
// `goneAfterMs` at `now`, or when ports name a station that has no row. Heartbeat and update
// times are left out, so the line changes only when something a person sees changes.
nlohmann::json LineJson(const std::vector<store::StationState>& stations,
                        const std::vector<store::PortState>& ports, int64_t now,
                        int64_t goneAfterMs);

// True when `a` sorts before `b` with runs of digits compared as numbers.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace kr::dashboard
