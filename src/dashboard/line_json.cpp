/*
 * Builds the line's JSON from station rows and port rows. Each station becomes an object keyed by
 * its name, and each port is appended to the object of the station it names. The stations are then
 * listed in natural order. Ports are sorted naturally before they are appended, so every station's
 * port array comes out in that order too.
 */
#include "dashboard/line_json.h"

#include <algorithm>
#include <map>

namespace kr::dashboard {
namespace {

nlohmann::json OptionalNumber(const std::optional<int64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json PortJson(const store::PortState& port) {
  return {{"port", port.port},
          {"state", port.state},
          {"step_index", port.stepIndex},
          {"step_count", port.stepCount},
          {"step_name", port.stepName},
          {"progress", port.progress},
          {"serial", OptionalNumber(port.serial)},
          {"unit_id", OptionalNumber(port.unitId)},
          {"since", port.since},
          {"message", port.message}};
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Walks both strings side by side, comparing a digit run in each as a number and any other
// character by its char value. Example: for "COM2" against "COM10", C, O and M match, then "2" has
// fewer digits than "10", so the answer is true.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const size_t iStart = i, jStart = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      std::string x = a.substr(iStart, i - iStart), y = b.substr(jStart, j - jStart);
      // Strips leading zeros. An all-zero run gives npos, so the min erases all of it and "000"
      // compares as the empty, smallest number.
      x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
      y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One string ran out first, so the shorter remainder sorts first: "COM" comes before "COM1".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // When the strings are equal by number, as "a01" and "a1" are, the plain comparison decides.
  // This keeps the order strict, so two unequal strings never tie.
  return a < b;
}

nlohmann::json LineJson(const std::vector<store::StationState>& stations,
                        const std::vector<store::PortState>& ports, int64_t now,
                        int64_t goneAfterMs) {
  std::map<std::string, nlohmann::json> byName;
  for (const auto& station : stations) {
    // At exactly goneAfterMs behind now the station is not yet gone: for example, now 10000,
    // heartbeat 4000 and limit 5000 give 6000 > 5000, so it is gone.
    byName[station.name] = {{"name", station.name},
                            {"host", station.host},
                            {"state", station.state},
                            {"message", station.message},
                            {"started_at", station.startedAt},
                            {"gone", now - station.heartbeatAt > goneAfterMs},
                            {"ports", nlohmann::json::array()}};
  }
  std::vector<const store::PortState*> sorted;
  for (const auto& port : ports) sorted.push_back(&port);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return NaturalLess(a->port, b->port); });
  for (const auto* port : sorted) {
    // operator[] inserts a null entry for a station name that has no row, and the check below
    // turns that entry into a placeholder.
    auto& station = byName[port->station];
    if (station.is_null()) {
      station = {{"name", port->station},
                 {"host", ""},
                 {"state", ""},
                 {"message", ""},
                 {"started_at", 0},
                 {"gone", true},
                 {"ports", nlohmann::json::array()}};
    }
    station["ports"].push_back(PortJson(*port));
  }
  std::vector<std::string> names;
  for (const auto& [name, station] : byName) names.push_back(name);
  // The map orders names as plain text (COM10 before COM2), so the names are sorted again
  // naturally.
  std::sort(names.begin(), names.end(), NaturalLess);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& name : names) list.push_back(std::move(byName[name]));
  return {{"now", now}, {"stations", std::move(list)}};
}

}  // namespace kr::dashboard
