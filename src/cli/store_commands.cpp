/*
 * Implements the store's report and import commands. Each opens the store (read-only for reports),
 * runs one query, and prints the result as one JSON object per line, as CSV, or as aligned text.
 * MakeQuery turns the time, station and verdict filters into a UnitQuery, while IsoTime and Csv
 * format the values for output. Errors go to standard error with a "kr-upgrade:" prefix and become
 * exit statuses through console::Code: usage for bad filters, file error otherwise.
 */
#include "cli/store_commands.h"

#include <cstdio>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "console/exit_status.h"
#include "store/store.h"
#include "store/utc_days.h"

namespace kr::cli {
namespace {

using console::ExitStatus;

int Fail(const std::string& why, ExitStatus status = ExitStatus::kFileError) {
  std::fprintf(stderr, "kr-upgrade: %s\n", why.c_str());
  return console::Code(status);
}

std::unique_ptr<store::Store> Open(const std::string& location, bool readOnly, std::string& error) {
  store::OpenOptions options;
  options.readOnly = readOnly;
  auto opened = store::OpenStore(location, options);
  if (!opened.ok()) {
    // The message shows the location only after RedactLocation has passed over it.
    error = "cannot use the store " + store::RedactLocation(location) + ": " + opened.message;
    return nullptr;
  }
  return std::move(opened.value);
}

// "2026-12-13T07:30:00Z".
std::string IsoTime(std::optional<int64_t> ms) {
  // No time gives an empty string, so JSON shows "" rather than null.
  if (!ms) return "";
  // Floor division, so times before the epoch fall on the previous day: ms = -1 gives days = -1
  // and a remainder of a day less one millisecond, which prints as T23:59:59Z.
  const int64_t days = *ms >= 0 ? *ms / store::detail::kMsPerDay
                                : (*ms - store::detail::kMsPerDay + 1) / store::detail::kMsPerDay;
  const int64_t secondOfDay = (*ms - days * store::detail::kMsPerDay) / 1000;
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02d:%02d:%02dZ", int(secondOfDay / 3600),
                int(secondOfDay / 60 % 60), int(secondOfDay % 60));
  return store::detail::DayText(days) + clock;
}

// A day ("YYYY-MM-DD") stands for its first millisecond.
bool ParseTime(const std::string& text, std::optional<int64_t>& at, std::string& error) {
  if (text.empty()) return true;
  // Text of exactly ten characters is taken as a day and given midnight; anything else must be a
  // full timestamp.
  at = store::detail::ParseUtcTimestamp(text.size() == 10 ? text + "T00:00:00Z" : text);
  if (!at) error = "not a UTC time (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ): " + text;
  return at.has_value();
}

bool MakeQuery(const StoreArguments& args, store::UnitQuery& query, std::string& error) {
  // --from fills endedFrom and --to fills endedBefore; an empty text leaves its bound unset.
  if (!ParseTime(args.from, query.endedFrom, error) ||
      !ParseTime(args.to, query.endedBefore, error))
    return false;
  query.station = args.station;
  if (!args.verdict.empty()) {
    // Any text that ParseVerdict does not recognise is a usage error.
    query.verdict = store::ParseVerdict(args.verdict);
    if (!query.verdict) {
      error = "no such verdict: " + args.verdict + " (ok, failed, stopped, running)";
      return false;
    }
  }
  return true;
}

std::string StepsText(const store::UnitRecord& unit) {
  std::string text;
  for (const store::StepRecord& step : unit.steps)
    text += (text.empty() ? "" : " ") + step.name + "=" + step.result;
  return text;
}

nlohmann::json UnitJson(const store::UnitRecord& unit) {
  nlohmann::json steps = nlohmann::json::array();
  for (const store::StepRecord& step : unit.steps)
    steps.push_back({{"name", step.name}, {"result", step.result}, {"seconds", step.seconds}});
  // A unit without a serial number gets JSON null.
  return {{"id", unit.id},
          {"station", unit.station},
          {"port", unit.port},
          {"serial", unit.serial ? nlohmann::json(*unit.serial) : nlohmann::json()},
          {"fw_before", unit.fwBefore},
          {"fw_after", unit.fwAfter},
          {"verdict", store::VerdictName(unit.verdict)},
          {"reason", unit.reason},
          {"rework", unit.rework},
          {"started", IsoTime(unit.startedAt)},
          {"ended", IsoTime(unit.endedAt)},
          {"steps", steps}};
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string Csv(const std::string& text) {
  // A value with no special character stays as it is. Otherwise it is quoted and its quotes are
  // doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

int RunReportUnits(const StoreArguments& args) {
  store::UnitQuery query;
  std::string error;
  if (!MakeQuery(args, query, error)) return Fail(error, ExitStatus::kUsage);
  std::unique_ptr<store::Store> db = Open(args.db, true, error);
  if (!db) return Fail(error);
  // The filters already parsed without error; only the store itself can fail from here on.
  const auto units = db->Units(query);
  if (!units.ok()) return Fail(units.message);
  if (args.json) {
    // One JSON object per line, with no enclosing array.
    for (const store::UnitRecord& unit : units.value)
      std::printf("%s\n", UnitJson(unit).dump().c_str());
    return 0;
  }
  if (args.csv) {
    // The header's order matches the columns of each row below.
    std::printf("id,ended,station,port,serial,fw_before,fw_after,verdict,reason,rework,steps\n");
    for (const store::UnitRecord& unit : units.value)
      std::printf("%lld,%s,%s,%s,%s,%s,%s,%s,%s,%d,%s\n", static_cast<long long>(unit.id),
                  IsoTime(unit.endedAt).c_str(), Csv(unit.station).c_str(), Csv(unit.port).c_str(),
                  unit.serial ? std::to_string(*unit.serial).c_str() : "",
                  Csv(unit.fwBefore).c_str(), Csv(unit.fwAfter).c_str(),
                  store::VerdictName(unit.verdict), Csv(unit.reason).c_str(), unit.rework ? 1 : 0,
                  Csv(StepsText(unit)).c_str());
    return 0;
  }
  // Widths only pad; a longer value pushes the later columns to the right.
  std::printf("%-6s %-20s %-12s %-8s %-10s %-6s %-6s %-8s %s\n", "id", "ended", "station", "port",
              "serial", "fw", "after", "verdict", "steps / reason");
  for (const store::UnitRecord& unit : units.value) {
    std::string detail = StepsText(unit);
    if (!unit.reason.empty()) detail += " (" + unit.reason + ")";
    if (unit.rework) detail += " [rework]";
    std::printf("%-6lld %-20s %-12s %-8s %-10s %-6s %-6s %-8s %s\n",
                static_cast<long long>(unit.id), IsoTime(unit.endedAt).c_str(),
                unit.station.c_str(), unit.port.c_str(),
                unit.serial ? std::to_string(*unit.serial).c_str() : "-", unit.fwBefore.c_str(),
                unit.fwAfter.c_str(), store::VerdictName(unit.verdict), detail.c_str());
  }
  return 0;
}

int RunReportSerial(const StoreArguments& args) {
  std::string error;
  std::unique_ptr<store::Store> db = Open(args.db, true, error);
  if (!db) return Fail(error);
  // A failed result is a store error; a successful one with no value means the number was never
  // handed out.
  const auto history = db->History(args.serial);
  if (!history.ok()) return Fail(history.message);
  if (!history.value)
    return Fail("serial number " + std::to_string(args.serial) + " was never handed out");
  const store::SerialRecord& number = history.value->number;
  if (args.json) {
    nlohmann::json units = nlohmann::json::array();
    for (const store::UnitRecord& unit : history.value->units) units.push_back(UnitJson(unit));
    std::printf("%s\n", nlohmann::json{{"serial", number.serial},
                                       {"series", number.series},
                                       {"state", store::SerialStateName(number.state)},
                                       {"void_reason", number.voidReason},
                                       {"station", number.station},
                                       {"port", number.port},
                                       {"reserved", IsoTime(number.reservedAt)},
                                       {"written", IsoTime(number.writtenAt)},
                                       {"verified", IsoTime(number.verifiedAt)},
                                       {"voided", IsoTime(number.voidedAt)},
                                       {"units", units}}
                            .dump()
                            .c_str());
    return 0;
  }
  // The void reason is added in parentheses, and its temporary string lasts for this printf.
  std::printf("Serial number %lld of series %s: %s%s\n", static_cast<long long>(number.serial),
              number.series.c_str(), store::SerialStateName(number.state),
              number.voidReason.empty() ? "" : (" (" + number.voidReason + ")").c_str());
  std::printf("  handed out %s to %s %s\n", IsoTime(number.reservedAt).c_str(),
              number.station.c_str(), number.port.c_str());
  // Each later stage is printed only when its time is set.
  if (number.writtenAt) std::printf("  written    %s\n", IsoTime(number.writtenAt).c_str());
  if (number.verifiedAt) std::printf("  verified   %s\n", IsoTime(number.verifiedAt).c_str());
  if (number.voidedAt) std::printf("  void       %s\n", IsoTime(number.voidedAt).c_str());
  for (const store::UnitRecord& unit : history.value->units)
    std::printf("  unit %lld %s %s %s: %s%s %s\n", static_cast<long long>(unit.id),
                IsoTime(unit.startedAt).c_str(), unit.station.c_str(), unit.port.c_str(),
                store::VerdictName(unit.verdict), unit.rework ? " (rework)" : "",
                StepsText(unit).c_str());
  return 0;
}

int RunReportYield(const StoreArguments& args) {
  store::UnitQuery query;
  std::string error;
  if (!MakeQuery(args, query, error)) return Fail(error, ExitStatus::kUsage);
  std::unique_ptr<store::Store> db = Open(args.db, true, error);
  if (!db) return Fail(error);
  const auto yield = db->FirstPassYield(query);
  if (!yield.ok()) return Fail(yield.message);
  if (args.json) {
    auto rows = [](const std::vector<store::YieldRow>& from) {
      nlohmann::json list = nlohmann::json::array();
      for (const store::YieldRow& row : from)
        list.push_back({{"key", row.key},
                        {"attempts", row.attempts},
                        {"passed", row.passed},
                        {"yield", row.Yield()}});
      return list;
    };
    std::printf("%s\n", nlohmann::json{{"by_step", rows(yield.value.byStep)},
                                       {"by_day", rows(yield.value.byDay)}}
                            .dump()
                            .c_str());
    return 0;
  }
  // In CSV each row is prefixed with its group, "step" or "day"; in text each group gets its own
  // headed table.
  auto print = [&](const char* title, const std::vector<store::YieldRow>& rows) {
    if (args.csv) {
      for (const store::YieldRow& row : rows)
        std::printf("%s,%s,%lld,%lld,%.4f\n", title, Csv(row.key).c_str(),
                    static_cast<long long>(row.attempts), static_cast<long long>(row.passed),
                    row.Yield());
      return;
    }
    std::printf("%-12s %10s %10s %8s\n", title, "attempts", "passed", "yield");
    for (const store::YieldRow& row : rows)
      std::printf("%-12s %10lld %10lld %7.1f%%\n", row.key.c_str(),
                  static_cast<long long>(row.attempts), static_cast<long long>(row.passed),
                  100.0 * row.Yield());
  };
  // One header covers both groups, which the "by" column tells apart.
  if (args.csv) std::printf("by,key,attempts,passed,yield\n");
  print("step", yield.value.byStep);
  if (!args.csv) std::printf("\n");
  print("day", yield.value.byDay);
  return 0;
}

int RunStoreImport(const StoreArguments& args) {
  std::string error;
  // Opened writable, unlike the reports.
  std::unique_ptr<store::Store> db = Open(args.db, false, error);
  if (!db) return Fail(error);
  // A series is opened only when both bounds are given; otherwise the import names args.series as
  // given.
  if (args.serialFrom && args.serialTo) {
    const auto series = db->OpenSeries(args.series, *args.serialFrom, *args.serialTo);
    if (!series.ok()) return Fail("series " + args.series + ": " + series.message);
  }
  // The import runs after any series opening, so the series exists when the journal numbers are
  // filed under it.
  const auto imported = db->ImportJournalAndLog(args.journal, args.log, args.series, args.station);
  if (!imported.ok()) return Fail("nothing imported: " + imported.message);
  const store::ImportSummary& done = imported.value;
  if (args.json)
    std::printf("%s\n", nlohmann::json{{"event", "imported"},
                                       {"verified", done.verified},
                                       {"void", done.voided},
                                       {"units", done.units},
                                       {"steps", done.steps}}
                            .dump()
                            .c_str());
  else
    std::printf(
        "Imported into %s: %lld verified and %lld void serial number(s), %lld unit(s) "
        "with %lld step(s)\n",
        db->Location().c_str(), static_cast<long long>(done.verified),
        static_cast<long long>(done.voided), static_cast<long long>(done.units),
        static_cast<long long>(done.steps));
  return 0;
}

}  // namespace kr::cli
