/*
 * Turns a shift's totals into the JSON the page shows. The hour-and-verdict rows give the verdict
 * counts, the rate and an hourly series over the whole range. The first-pass counts give the
 * yields, and the failure reasons give a Pareto with running shares. Everything is computed from
 * the ShiftTotals passed in. UnitSummaryJson is shared with the unit history.
 */
#include "dashboard/shift_json.h"

#include <algorithm>
#include <map>

namespace kr::dashboard {
namespace {

// Floors toward minus infinity, where / truncates toward zero. Example: -1 with step 3600000 gives
// quotient 0 and remainder -1, so the result is -3600000.
int64_t FloorTo(int64_t value, int64_t step) {
  const int64_t quotient = value / step;
  return (value % step < 0 ? quotient - 1 : quotient) * step;
}

nlohmann::json YieldOf(int64_t attempts, int64_t passed) {
  // No attempts gives null rather than a division by zero.
  return attempts ? nlohmann::json(double(passed) / double(attempts)) : nlohmann::json(nullptr);
}

nlohmann::json OptionalNumber(const std::optional<int64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json PerHour(const TimeRange& range, const ShiftTotals& totals) {
  const int64_t first = FloorTo(range.from, kHourMs);
  // Rounds the span from the floored start up to whole hours. Example: 10:30 to 12:15 floors to
  // 10:00, and 2 h 15 min rounds up to 3 hours: 10, 11 and 12.
  const size_t hours = size_t((range.to - first + kHourMs - 1) / kHourMs);
  std::vector<std::pair<int64_t, int64_t>> counts(hours);  // units, failed
  for (const auto& count : totals.byHourAndVerdict) {
    const int64_t index = (count.hourStart - first) / kHourMs;
    // Rows for hours outside the range are dropped rather than indexed past the vector.
    if (index < 0 || size_t(index) >= hours) continue;
    counts[size_t(index)].first += count.units;
    if (count.verdict == "failed") counts[size_t(index)].second += count.units;
  }
  nlohmann::json list = nlohmann::json::array();
  for (size_t i = 0; i < hours; ++i) {
    list.push_back({{"start", first + int64_t(i) * kHourMs},
                    {"units", counts[i].first},
                    {"failed", counts[i].second}});
  }
  return list;
}

nlohmann::json Pareto(const ShiftTotals& totals) {
  std::map<std::string, int64_t> byReason;  // reasons in order, for a stable tie
  int64_t failed = 0;
  for (const auto& [reason, count] : totals.failedByReason) {
    // Empty reasons merge into one kNoReason entry. The map sorts reasons alphabetically, and the
    // stable_sort keeps that order among equal counts.
    byReason[reason.empty() ? kNoReason : reason] += count;
    failed += count;
  }
  std::vector<std::pair<std::string, int64_t>> sorted(byReason.begin(), byReason.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  nlohmann::json list = nlohmann::json::array();
  int64_t running = 0;
  // Example: counts 6, 3 and 1 of 10 give shares 0.6, 0.3 and 0.1, and cumulative 0.6, 0.9 and
  // 1.0.
  for (const auto& [reason, count] : sorted) {
    running += count;
    list.push_back({{"reason", reason},
                    {"count", count},
                    {"share", double(count) / double(failed)},
                    {"cumulative", double(running) / double(failed)}});
  }
  return list;
}

}  // namespace

nlohmann::json UnitSummaryJson(const store::UnitRecord& unit) {
  return {{"id", unit.id},
          {"serial", OptionalNumber(unit.serial)},
          {"station", unit.station},
          {"port", unit.port},
          {"verdict", store::VerdictName(unit.verdict)},
          {"reason", unit.reason},
          {"rework", unit.rework},
          {"fw_before", unit.fwBefore},
          {"fw_after", unit.fwAfter},
          {"started_at", unit.startedAt},
          {"ended_at", OptionalNumber(unit.endedAt)}};
}

nlohmann::json ShiftJson(const TimeRange& range, const ShiftTotals& totals, int64_t now) {
  int64_t units = 0, ok = 0, failed = 0, stopped = 0;
  // A verdict other than ok, failed or stopped adds to units but to none of the three.
  for (const auto& count : totals.byHourAndVerdict) {
    units += count.units;
    if (count.verdict == "ok") ok += count.units;
    if (count.verdict == "failed") failed += count.units;
    if (count.verdict == "stopped") stopped += count.units;
  }
  // Only the elapsed part of the range counts: 150 units with 3 of 12 hours gone give 50 per hour.
  // A range that has not begun gives 0.
  const int64_t passedMs = std::min(range.to, now) - range.from;
  const double rate = passedMs > 0 ? double(units) * double(kHourMs) / double(passedMs) : 0;

  const auto& first = totals.firstPass;
  nlohmann::json steps = nlohmann::json::array();
  // firstPassByStep is a std::map, so the steps come out in name order.
  for (const auto& [name, step] : totals.firstPassByStep) {
    steps.push_back({{"name", name},
                     {"attempts", step.attempts},
                     {"passed", step.passed},
                     {"yield", YieldOf(step.attempts, step.passed)}});
  }

  nlohmann::json last = nlohmann::json::array();
  for (const auto& unit : totals.lastUnits) last.push_back(UnitSummaryJson(unit));

  return {{"from", range.from},
          {"to", range.to},
          {"units", units},
          {"ok", ok},
          {"failed", failed},
          {"stopped", stopped},
          {"units_per_hour", rate},
          {"first_pass",
           {{"attempts", first.attempts},
            {"passed", first.passed},
            {"yield", YieldOf(first.attempts, first.passed)}}},
          {"steps", std::move(steps)},
          {"per_hour", PerHour(range, totals)},
          {"pareto", Pareto(totals)},
          {"last_units", std::move(last)}};
}

}  // namespace kr::dashboard
