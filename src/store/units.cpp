// The record of unit attempts and their steps.
#include "store/transaction.h"

namespace kr::store {
namespace {

using detail::Access;
using detail::Done;
using detail::Refuse;
using detail::Row;

std::string Attempt(int64_t unitId) {
  return "unit attempt " + std::to_string(unitId);
}

}  // namespace

ResultOf<int64_t> Store::BeginUnit(const std::string& station, const std::string& port,
                                   const std::string& fwBefore, int64_t startedAt) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kWrite, [&] {
    // The same attempt again (same station, port and start) is a call made again after its
    // answer was lost: it answers the attempt the first call began.
    const std::vector<Row> begun = db.Query(
        "SELECT id FROM units WHERE station = $1 AND port = $2 AND started_at = $3 AND "
        "verdict = 'running' AND fw_before = $4",
        {station, port, startedAt, fwBefore});
    if (!begun.empty()) return detail::Int(begun[0][0]);
    const std::vector<Row> rows = db.Query(
        "INSERT INTO units (station, port, fw_before, verdict, started_at) "
        "VALUES ($1, $2, $3, 'running', $4) RETURNING id",
        {station, port, fwBefore, startedAt});
    return detail::Int(rows.at(0)[0]);
  });
}

Result Store::AddStep(int64_t unitId, const std::string& name, const std::string& result,
                      double seconds, const std::string& message) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kWrite, [&] {
    // Locked: the steps of one attempt are numbered one after the other.
    if (db.Query(std::string("SELECT id FROM units WHERE id = $1") + db.ForUpdate(), {unitId})
            .empty())
      Refuse("there is no " + Attempt(unitId));
    // The same step again, as it was, is a call made again after its answer was lost.
    const std::vector<Row> last = db.Query(
        "SELECT name, result, message FROM steps WHERE unit_id = $1 ORDER BY seq DESC LIMIT 1",
        {unitId});
    if (!last.empty() && detail::Text(last[0][0]) == name && detail::Text(last[0][1]) == result &&
        detail::Text(last[0][2]) == message)
      return Done{};
    db.Query(
        "INSERT INTO steps (unit_id, seq, name, result, seconds, message) "
        "SELECT $1, COALESCE(MAX(seq), 0) + 1, $2, $3, $4, $5 FROM steps WHERE unit_id = $1",
        {unitId, name, result, seconds, message});
    return Done{};
  });
}

Result Store::EndUnit(int64_t unitId, const UnitEnd& end) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kWrite, [&] {
    if (end.verdict == Verdict::kRunning) Refuse("a unit attempt cannot end as running");
    const std::vector<Row> rows = db.Query(
        std::string("SELECT verdict, serial FROM units WHERE id = $1") + db.ForUpdate(), {unitId});
    if (rows.empty()) Refuse("there is no " + Attempt(unitId));
    const std::string verdict = detail::Text(rows[0][0]);
    if (verdict != VerdictName(Verdict::kRunning)) {
      if (verdict == VerdictName(end.verdict) && detail::OptionalInt(rows[0][1]) == end.serial)
        return Done{};  // the same end again, after its answer was lost
      Refuse(Attempt(unitId) + " has already ended (" + verdict + ")");
    }
    db.Query(
        "UPDATE units SET serial = COALESCE($2, serial), fw_after = $3, verdict = $4, reason = $5, "
        "rework = $6, "
        "ended_at = $7 WHERE id = $1",
        {unitId, end.serial, end.fwAfter, VerdictName(end.verdict), end.reason, end.rework ? 1 : 0,
         end.endedAt});
    return Done{};
  });
}

ResultOf<int64_t> Store::CloseAbandonedUnits(const std::string& station, int64_t endedAt) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kWrite, [&] {
    const std::vector<Row> closed = db.Query(
        "UPDATE units SET verdict = 'failed', reason = 'station ended', ended_at = $2 "
        "WHERE station = $1 AND verdict = 'running' RETURNING id",
        {station, endedAt});
    return int64_t(closed.size());
  });
}

}  // namespace kr::store
