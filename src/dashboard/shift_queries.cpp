/*
 * Computes a shift's totals with four statements sent in one Run, then one more for the steps of
 * first attempts, and fills ShiftTotals from the text cells that come back. Answers are read by
 * position, so the statement order and each SELECT's column order must match the loops below. A
 * failed Run becomes a failed result carrying its status and message, with empty totals.
 */
#include "dashboard/shift_queries.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace kr::dashboard {
namespace {

// Half-open on ended_at, as TimeRange is, so a unit ending exactly at to belongs to the next
// range.
constexpr char kInRange[] = " FROM units u WHERE u.ended_at >= $1 AND u.ended_at < $2";

// The earliest attempt that carried a number is found through units_by_serial for each unit
// of the range, where a NOT EXISTS would let PostgreSQL join against every unit.
constexpr char kFirstAttempt[] =
    " AND u.rework = 0 AND u.verdict IN ('ok', 'failed') AND (u.serial IS NULL OR u.id = "
    "(SELECT e.id FROM units e WHERE e.serial = u.serial ORDER BY e.started_at, e.id LIMIT 1))";

// A NULL cell reads as 0 here and as nullopt in OptionalInt. Cells arrive as text and are parsed
// with std::stoll.
int64_t Int(const std::optional<std::string>& cell) {
  return cell ? std::stoll(*cell) : 0;
}

std::optional<int64_t> OptionalInt(const std::optional<std::string>& cell) {
  if (!cell) return std::nullopt;
  return std::stoll(*cell);
}

std::string Text(const std::optional<std::string>& cell) {
  return cell.value_or("");
}

// Column positions follow the third statement's SELECT. A verdict text that does not parse becomes
// kRunning.
store::UnitRecord UnitOf(const store::TextRow& row) {
  store::UnitRecord unit;
  unit.id = Int(row[0]);
  unit.station = Text(row[1]);
  unit.port = Text(row[2]);
  unit.serial = OptionalInt(row[3]);
  unit.fwBefore = Text(row[4]);
  unit.fwAfter = Text(row[5]);
  unit.verdict = store::ParseVerdict(Text(row[6])).value_or(store::Verdict::kRunning);
  unit.reason = Text(row[7]);
  unit.rework = Int(row[8]) != 0;
  unit.startedAt = Int(row[9]);
  unit.endedAt = OptionalInt(row[10]);
  return unit;
}

// Copies only the status and message, so a failure from a Run of any result type returns as a
// failed ShiftTotals.
template <typename T>
store::ResultOf<ShiftTotals> Failed(const store::ResultOf<T>& failed) {
  store::ResultOf<ShiftTotals> result;
  result.status = failed.status;
  result.message = failed.message;
  return result;
}

}  // namespace

store::ResultOf<ShiftTotals> ReadShiftTotals(store::ReadQuery& reader, const TimeRange& range,
                                             size_t lastUnits) {
  const std::string hour = std::to_string(kHourMs);
  // Integer division floors ended_at to its hour: 7200123 gives 7200000.
  const auto answers = reader.Run({
      {"SELECT u.ended_at / " + hour + " * " + hour + ", u.verdict, COUNT(*)" + kInRange +
           " GROUP BY 1, 2",
       {range.from, range.to}},
      {std::string("SELECT u.reason, COUNT(*)") + kInRange +
           " AND u.verdict = 'failed' GROUP BY u.reason",
       {range.from, range.to}},
      {std::string("SELECT u.id, u.station, u.port, u.serial, u.fw_before, u.fw_after, u.verdict, "
                   "u.reason, u.rework, u.started_at, u.ended_at") +
           kInRange + " ORDER BY u.ended_at DESC, u.id DESC LIMIT $3",
       {range.from, range.to, int64_t(lastUnits)}},
      {std::string("SELECT u.id, u.verdict") + kInRange + kFirstAttempt, {range.from, range.to}},
  });
  if (!answers.ok()) return Failed(answers);

  store::ResultOf<ShiftTotals> result;
  ShiftTotals& totals = result.value;
  for (const auto& row : answers.value[0]) {
    totals.byHourAndVerdict.push_back({Int(row[0]), Text(row[1]), Int(row[2])});
  }
  for (const auto& row : answers.value[1]) {
    totals.failedByReason.emplace_back(Text(row[0]), Int(row[1]));
  }
  for (const auto& row : answers.value[2]) totals.lastUnits.push_back(UnitOf(row));

  // lowest and highest bound the id range for the steps query, and the set later drops the ids in
  // that range that are not first attempts.
  std::unordered_set<int64_t> firstAttempts;
  int64_t lowest = std::numeric_limits<int64_t>::max();
  int64_t highest = std::numeric_limits<int64_t>::min();
  for (const auto& row : answers.value[3]) {
    const int64_t id = Int(row[0]);
    firstAttempts.insert(id);
    lowest = std::min(lowest, id);
    highest = std::max(highest, id);
    ++totals.firstPass.attempts;
    if (Text(row[1]) == "ok") ++totals.firstPass.passed;
  }
  // With no first attempts there are no steps to read, and lowest and highest would still hold
  // their starting extremes.
  if (firstAttempts.empty()) return result;

  // The steps of the ids the first attempts span, through the steps' index on unit_id; the
  // few of other attempts in between are left out here.
  const auto steps =
      reader.Run({{"SELECT unit_id, name, result FROM steps WHERE unit_id >= $1 AND unit_id <= $2",
                   {lowest, highest}}});
  if (!steps.ok()) return Failed(steps);
  for (const auto& row : steps.value[0]) {
    // Example: first attempts 10 and 14 read the steps of units 10 to 14, and the rows of 11, 12
    // and 13 are skipped here.
    if (!firstAttempts.count(Int(row[0]))) continue;
    auto& step = totals.firstPassByStep[Text(row[1])];
    ++step.attempts;
    // Only the result text "ok" counts as passed; any other result counts only as an attempt.
    if (Text(row[2]) == "ok") ++step.passed;
  }
  return result;
}

}  // namespace kr::dashboard
