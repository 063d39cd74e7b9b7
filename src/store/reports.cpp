// What the record says: units by time, station and verdict; one number's history; the
// first-pass yield. Plain records; the caller lays them out.
#include <map>

#include "store/serial_rows.h"
#include "store/transaction.h"
#include "store/utc_days.h"

namespace kr::store {
namespace {

using detail::Access;
using detail::Connection;
using detail::Row;
using detail::Value;

// This is the column order ReadUnit reads by position; Units and History both select it, so a
// change here needs the matching index change in ReadUnit.
constexpr char kUnitColumns[] =
    "u.id, u.station, u.port, u.serial, u.fw_before, u.fw_after, u.verdict, u.reason, u.rework, "
    "u.started_at, u.ended_at";

// Steps are read for this many units at a time.
constexpr size_t kUnitsPerStepQuery = 200;

// A verdict name outside the four known ones reads as kFailed, and any nonzero rework cell reads
// as true.
UnitRecord ReadUnit(const Row& row) {
  UnitRecord unit;
  unit.id = detail::Int(row[0]);
  unit.station = detail::Text(row[1]);
  unit.port = detail::Text(row[2]);
  unit.serial = detail::OptionalInt(row[3]);
  unit.fwBefore = detail::Text(row[4]);
  unit.fwAfter = detail::Text(row[5]);
  unit.verdict = ParseVerdict(detail::Text(row[6])).value_or(Verdict::kFailed);
  unit.reason = detail::Text(row[7]);
  unit.rework = detail::Int(row[8]) != 0;
  unit.startedAt = detail::Int(row[9]);
  unit.endedAt = detail::OptionalInt(row[10]);
  return unit;
}

// The conditions of `query` on the units aliased `u`, with their parameters.
std::string UnitFilter(const UnitQuery& query, std::vector<Value>& params) {
  // Starting with a condition that always holds lets each filter begin with AND, and an empty
  // query gives a WHERE that keeps every row. Placeholders are numbered after the push: with only
  // station and verdict set, the station is $1 and the verdict $2.
  std::string where = " WHERE 1 = 1";
  auto add = [&](const char* condition, Value value) {
    params.push_back(std::move(value));
    where += std::string(" AND ") + condition + " $" + std::to_string(params.size());
  };
  if (query.endedFrom) add("u.ended_at >=", *query.endedFrom);
  if (query.endedBefore) add("u.ended_at <", *query.endedBefore);
  if (!query.station.empty()) add("u.station =", query.station);
  if (query.verdict) add("u.verdict =", VerdictName(*query.verdict));
  return where;
}

// First attempts: not marked rework, ended ok or failed, and no earlier attempt carried the
// same number.
constexpr char kFirstAttempt[] =
    " AND u.rework = 0 AND u.verdict IN ('ok', 'failed') AND NOT EXISTS (SELECT 1 FROM units e "
    "WHERE e.serial = u.serial AND (e.started_at < u.started_at OR (e.started_at = u.started_at "
    "AND e.id < u.id)))";

// Steps are fetched in groups of kUnitsPerStepQuery ids, each group with its own $1..$n list: 450
// units make queries of 200, 200 and 50 ids, and no units make no query. The byId map sends each
// step row to its unit, and ORDER BY unit_id, seq leaves each unit's steps in run order.
void LoadSteps(Connection& db, std::vector<UnitRecord>& units) {
  std::map<int64_t, UnitRecord*> byId;
  for (UnitRecord& unit : units) byId[unit.id] = &unit;
  for (size_t from = 0; from < units.size(); from += kUnitsPerStepQuery) {
    std::vector<Value> ids;
    std::string list;
    for (size_t i = from; i < units.size() && i < from + kUnitsPerStepQuery; ++i) {
      ids.push_back(units[i].id);
      list += (list.empty() ? "$" : ", $") + std::to_string(ids.size());
    }
    for (const Row& row : db.Query(
             "SELECT unit_id, seq, name, result, seconds, message FROM steps WHERE unit_id IN (" +
                 list + ") ORDER BY unit_id, seq",
             ids))
      byId[detail::Int(row[0])]->steps.push_back({int(detail::Int(row[1])), detail::Text(row[2]),
                                                  detail::Text(row[3]), detail::Real(row[4]),
                                                  detail::Text(row[5])});
  }
}

// With days set, column 0 is a whole-day count that DayText turns into a date; otherwise it is
// already the step name.
std::vector<YieldRow> ReadYield(const std::vector<Row>& rows, bool days) {
  std::vector<YieldRow> yield;
  for (const Row& row : rows)
    yield.push_back({days ? detail::DayText(detail::Int(row[0])) : detail::Text(row[0]),
                     detail::Int(row[1]), detail::Int(row[2])});
  return yield;
}

}  // namespace

ResultOf<std::vector<UnitRecord>> Store::Units(const UnitQuery& query) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<Value> params;
    std::string sql = std::string("SELECT ") + kUnitColumns + " FROM units u" +
                      UnitFilter(query, params) + " ORDER BY u.started_at DESC, u.id DESC";
    // The limit comes after the newest-first order, so it keeps the newest units; a limit of 0
    // adds no LIMIT clause.
    if (query.limit) sql += " LIMIT " + std::to_string(query.limit);
    std::vector<UnitRecord> units;
    for (const Row& row : db.Query(sql, params)) units.push_back(ReadUnit(row));
    // Steps are read inside the same read transaction, so they belong to the units just listed.
    if (query.withSteps) LoadSteps(db, units);
    return units;
  });
}

ResultOf<std::optional<SerialHistory>> Store::History(int64_t serial) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&]() -> std::optional<SerialHistory> {
    std::optional<SerialRecord> number = detail::FindSerialRow(db, serial, false);
    if (!number) return std::nullopt;
    SerialHistory history{*number, {}};
    // Picks the attempts that carried the number, plus the attempt the number itself names in
    // unit_id, oldest first; -1 is passed for $2 when the number names none.
    for (const Row& row : db.Query(std::string("SELECT ") + kUnitColumns +
                                       " FROM units u WHERE u.serial = $1 OR u.id = $2 "
                                       "ORDER BY u.started_at, u.id",
                                   {serial, number->unitId.value_or(-1)}))
      history.units.push_back(ReadUnit(row));
    LoadSteps(db, history.units);
    return history;
  });
}

ResultOf<YieldReport> Store::FirstPassYield(const UnitQuery& query) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<Value> params;
    // Both queries share this condition and its parameters; kFirstAttempt adds no placeholder, so
    // the numbering UnitFilter made stays valid for each query.
    const std::string where = UnitFilter(query, params) + kFirstAttempt;
    YieldReport report;
    // Integer division of ended_at by detail::kMsPerDay puts each attempt in a whole-day bucket;
    // GROUP BY 1 counts the first attempts and the ok ones per bucket.
    report.byDay =
        ReadYield(db.Query("SELECT u.ended_at / " + std::to_string(detail::kMsPerDay) +
                               ", COUNT(*), SUM(CASE WHEN u.verdict = 'ok' THEN 1 ELSE 0 END) "
                               "FROM units u" +
                               where + " GROUP BY 1 ORDER BY 1",
                           params),
                  true);
    // Counts step rows, not units: every step of a first attempt counts once and passes when its
    // own result is "ok", whatever the unit's verdict.
    report.byStep = ReadYield(
        db.Query("SELECT s.name, COUNT(*), SUM(CASE WHEN s.result = 'ok' THEN 1 ELSE 0 END) "
                 "FROM steps s JOIN units u ON u.id = s.unit_id" +
                     where + " GROUP BY s.name ORDER BY s.name",
                 params),
        false);
    return report;
  });
}

}  // namespace kr::store
