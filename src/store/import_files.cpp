/*
 * Reads the old station's two files into memory, keeping each entry's line number for messages.
 * The journal holds space-separated lines "issued|confirmed NUMBER PORT TIME". The production log
 * is CSV whose header names the steps, one result and one _seconds column each. Each reader
 * answers true with its vector filled, or sets `error` to "path line N: what" and returns false.
 * On false the vector may already hold the entries read before the bad line.
 */
#include "store/import_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "store/utc_days.h"

namespace kr::store::detail {
namespace {

// Reads the file as raw bytes. The only failure is a file that cannot be opened.
bool ReadWhole(const std::string& path, std::string& contents, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream all;
  all << in.rdbuf();
  contents = all.str();
  return true;
}

// Always returns false, so a reader can `return Fail(...)` in one step.
bool Fail(const std::string& path, int line, const std::string& what, std::string& error) {
  error = path + " line " + std::to_string(line) + ": " + what;
  return false;
}

// Accepts only ASCII digits, with no sign or spaces, and leading zeros are allowed ("007" gives
// 7). At most 12 digits keeps the sum well inside int64 before it is compared with `highest`. With
// UINT32_MAX, "4294967296" gives none.
std::optional<int64_t> WholeNumber(const std::string& text, int64_t highest) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > highest) return std::nullopt;
  return number;
}

std::optional<double> Seconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The whole text must be the number: "1.5s", negative values, infinities and NaN give none.
  if (*end != '\0' || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

// One CSV record from `at`, fields quoted when they hold a separator, quote or line end;
// `line` counts the line ends passed. False when a quote is left open.
bool NextRecord(const std::string& text, size_t& at, int& line, std::vector<std::string>& fields) {
  // A record starts as one empty field, so a blank line comes back as a single empty field.
  fields.assign(1, "");
  bool quoted = false;
  while (at < text.size()) {
    const char c = text[at++];
    if (quoted) {
      // Inside quotes a doubled quote stands for one quote character.
      if (c == '"' && at < text.size() && text[at] == '"') {
        fields.back() += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        // A line end inside quotes stays in the field but still counts, so later messages name the
        // right line.
        if (c == '\n') ++line;
        fields.back() += c;
      }
    } else if (c == '"' && fields.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      ++line;
      // Drops the CR of a CRLF line end from the record's last field.
      if (!fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
      return true;
    } else {
      fields.back() += c;
    }
  }
  // Text that ends without a line end still closes the record, unless a quote is open.
  return !quoted;
}

}  // namespace

bool ReadJournal(const std::string& path, std::vector<JournalNumber>& numbers, std::string& error) {
  std::string contents;
  if (!ReadWhole(path, contents, error)) return false;
  // A last line without its line end was cut by a crash before it was synced, so its number
  // was never used; the station drops it on start too.
  contents.resize(contents.rfind('\n') == std::string::npos ? 0 : contents.rfind('\n') + 1);
  std::map<int64_t, size_t> bySerial;
  std::istringstream lines(contents);
  std::string text;
  // Blank lines are skipped but still counted, so `line` matches the file's own lines.
  for (int line = 1; std::getline(lines, text); ++line) {
    if (text.empty()) continue;
    std::istringstream words(text);
    std::string what, serialText, port, time, extra;
    // Exactly four words: fewer, or any fifth word, is rejected.
    if (!(words >> what >> serialText >> port >> time) || (words >> extra))
      return Fail(path, line, "expected \"issued|confirmed NUMBER PORT TIME\"", error);
    const std::optional<int64_t> serial = WholeNumber(serialText, UINT32_MAX);
    if (!serial) return Fail(path, line, "'" + serialText + "' is not a serial number", error);
    const std::optional<int64_t> at = ParseUtcTimestamp(time);
    if (!at) return Fail(path, line, "'" + time + "' is not a UTC time", error);
    // A number issued twice fails, naming its first line. A confirmation needs an earlier issue. A
    // repeated confirmation keeps the first time.
    const auto earlier = bySerial.find(*serial);
    if (what == "issued") {
      if (earlier != bySerial.end())
        return Fail(path, line,
                    "number " + serialText + " issued again (first on line " +
                        std::to_string(numbers[earlier->second].line) + ")",
                    error);
      bySerial[*serial] = numbers.size();
      numbers.push_back({*serial, port, *at, std::nullopt, line});
    } else if (what == "confirmed") {
      if (earlier == bySerial.end())
        return Fail(path, line, "number " + serialText + " confirmed but never issued", error);
      JournalNumber& number = numbers[earlier->second];
      if (!number.confirmedAt) number.confirmedAt = *at;
    } else {
      return Fail(path, line, "'" + what + "' is neither issued nor confirmed", error);
    }
  }
  return true;
}

bool ReadProductionLog(const std::string& path, std::vector<LoggedUnit>& units,
                       std::string& error) {
  std::string contents;
  if (!ReadWhole(path, contents, error)) return false;
  // An empty file is a log with no units.
  if (contents.empty()) return true;
  size_t at = 0;
  int line = 1;
  std::vector<std::string> header;
  if (!NextRecord(contents, at, line, header)) return Fail(path, 1, "a quote is not closed", error);
  // time,port,serial,fw_before,fw_after, a result and a _seconds column per step, verdict.
  const std::vector<std::string> leading = {"time", "port", "serial", "fw_before", "fw_after"};
  // Example: "time,port,serial,fw_before,fw_after,flash,flash_seconds,verdict" has 8 columns, and
  // 8 - 5 - 1 = 2 leaves whole result/seconds pairs.
  bool headerOk = header.size() >= leading.size() + 1 && header.back() == "verdict" &&
                  (header.size() - leading.size() - 1) % 2 == 0 &&
                  std::equal(leading.begin(), leading.end(), header.begin());
  std::vector<std::string> stepNames;
  for (size_t i = leading.size(); headerOk && i + 1 < header.size(); i += 2) {
    // Each step's result column must be followed by the same name with "_seconds".
    headerOk = header[i + 1] == header[i] + "_seconds";
    stepNames.push_back(header[i]);
  }
  if (!headerOk) return Fail(path, 1, "not the header of a production log", error);
  std::vector<std::string> fields;
  while (at < contents.size()) {
    const int first = line;
    if (!NextRecord(contents, at, line, fields))
      return Fail(path, first, "a quote is not closed", error);
    // A blank line between records is skipped.
    if (fields.size() == 1 && fields[0].empty()) continue;
    if (fields.size() != header.size())
      return Fail(path, first,
                  std::to_string(fields.size()) + " fields where the header has " +
                      std::to_string(header.size()),
                  error);
    LoggedUnit logged;
    logged.line = first;
    UnitRecord& unit = logged.unit;
    // The time column is when the unit ended.
    const std::optional<int64_t> ended = ParseUtcTimestamp(fields[0]);
    if (!ended) return Fail(path, first, "'" + fields[0] + "' is not a UTC time", error);
    unit.port = fields[1];
    // An empty serial column leaves the unit without a serial.
    if (!fields[2].empty()) {
      unit.serial = WholeNumber(fields[2], UINT32_MAX);
      if (!unit.serial)
        return Fail(path, first, "'" + fields[2] + "' is not a serial number", error);
    }
    unit.fwBefore = fields[3];
    unit.fwAfter = fields[4];
    const std::optional<Verdict> verdict = ParseVerdict(fields.back());
    // A running verdict cannot end a logged unit, so it is refused like an unknown word.
    if (!verdict || *verdict == Verdict::kRunning)
      return Fail(path, first, "'" + fields.back() + "' is not a verdict", error);
    unit.verdict = *verdict;
    double total = 0;
    for (size_t step = 0; step < stepNames.size(); ++step) {
      const std::string& result = fields[leading.size() + 2 * step];
      const std::string& secondsText = fields[leading.size() + 2 * step + 1];
      // A step whose result and seconds are both empty did not run and is left out. The seq
      // numbers count only the steps kept: 1, 2, 3.
      if (result.empty() && secondsText.empty()) continue;
      const std::optional<double> seconds = Seconds(secondsText);
      if (result.empty() || !seconds)
        return Fail(path, first, "step " + stepNames[step] + " has no result or duration", error);
      unit.steps.push_back({int(unit.steps.size()) + 1, stepNames[step], result, *seconds, ""});
      total += *seconds;
    }
    unit.endedAt = *ended;
    // The start is derived from the steps' total time in milliseconds. Steps of 1.2 s and 3.4 s
    // put it 4600 before the end.
    unit.startedAt = *ended - int64_t(std::llround(total * 1000));
    units.push_back(std::move(logged));
  }
  return true;
}

}  // namespace kr::store::detail
