// The live state of stations and their ports, which the dashboard shows.
#include "store/transaction.h"

namespace kr::store {
namespace {

using detail::Access;
using detail::Done;
using detail::Row;

// This column order fixes both the $1..$12 order in SetPortState and the row indices 0..11 in
// Ports. Change all three together.
constexpr char kPortColumns[] =
    "station, port, state, step_index, step_count, step_name, progress, serial, unit_id, since, "
    "message, updated_at";

}  // namespace

// An upsert on name: a station that starts again overwrites host, pid and start time, resets state
// to 'running' and clears the message. $4 also sets heartbeat_at to the start time.
Result Store::StationStarted(const std::string& name, const std::string& host, int64_t pid) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    db.Query(
        "INSERT INTO stations (name, host, pid, started_at, heartbeat_at, state, message) "
        "VALUES ($1, $2, $3, $4, $4, 'running', '') "
        "ON CONFLICT (name) DO UPDATE SET host = excluded.host, pid = excluded.pid, "
        "started_at = excluded.started_at, heartbeat_at = excluded.heartbeat_at, "
        "state = excluded.state, message = excluded.message",
        {name, host, pid, now});
    return Done{};
  });
}

// RETURNING yields no row when no station has this name; that is refused, so StationStarted must
// come first.
Result Store::Heartbeat(const std::string& name, const std::string& state,
                        const std::string& message) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    const std::vector<Row> updated = db.Query(
        "UPDATE stations SET heartbeat_at = $2, state = $3, message = $4 WHERE name = $1 "
        "RETURNING name",
        {name, now, state, message});
    if (updated.empty()) detail::Refuse("station '" + name + "' has not started");
    return Done{};
  });
}

// An upsert keyed by (station, port) that replaces every other column. updated_at comes from the
// store's clock, so port.updatedAt is not written.
Result Store::SetPortState(const PortState& port) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    db.Query(std::string("INSERT INTO ports (") + kPortColumns +
                 ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
                 "ON CONFLICT (station, port) DO UPDATE SET state = excluded.state, "
                 "step_index = excluded.step_index, step_count = excluded.step_count, "
                 "step_name = excluded.step_name, progress = excluded.progress, "
                 "serial = excluded.serial, unit_id = excluded.unit_id, since = excluded.since, "
                 "message = excluded.message, updated_at = excluded.updated_at",
             {port.station, port.port, port.state, port.stepIndex, port.stepCount, port.stepName,
              port.progress, port.serial, port.unitId, port.since, port.message, now});
    return Done{};
  });
}

// Rows are ordered by name, and fields are read in the SELECT's order.
ResultOf<std::vector<StationState>> Store::Stations() {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<StationState> stations;
    for (const Row& row :
         db.Query("SELECT name, host, pid, started_at, heartbeat_at, state, message FROM stations "
                  "ORDER BY name",
                  {}))
      stations.push_back({detail::Text(row[0]), detail::Text(row[1]), detail::Int(row[2]),
                          detail::Int(row[3]), detail::Int(row[4]), detail::Text(row[5]),
                          detail::Text(row[6])});
    return stations;
  });
}

ResultOf<std::vector<PortState>> Store::Ports(const std::string& station) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<PortState> ports;
    // An empty `station` returns every port, ordered by station then port; otherwise only that
    // station's ports, ordered by port.
    const std::vector<Row> rows =
        station.empty()
            ? db.Query(std::string("SELECT ") + kPortColumns + " FROM ports ORDER BY station, port",
                       {})
            : db.Query(std::string("SELECT ") + kPortColumns +
                           " FROM ports WHERE station = $1 ORDER BY port",
                       {station});
    for (const Row& row : rows) {
      PortState port;
      port.station = detail::Text(row[0]);
      port.port = detail::Text(row[1]);
      port.state = detail::Text(row[2]);
      // Step index and count are narrowed from 64-bit cells to int.
      port.stepIndex = int(detail::Int(row[3]));
      port.stepCount = int(detail::Int(row[4]));
      port.stepName = detail::Text(row[5]);
      port.progress = detail::Real(row[6]);
      // A NULL serial or unit id becomes an empty optional.
      port.serial = detail::OptionalInt(row[7]);
      port.unitId = detail::OptionalInt(row[8]);
      port.since = detail::Int(row[9]);
      port.message = detail::Text(row[10]);
      port.updatedAt = detail::Int(row[11]);
      ports.push_back(std::move(port));
    }
    return ports;
  });
}

}  // namespace kr::store
