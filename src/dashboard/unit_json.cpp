/*
 * Builds one serial number's JSON from its store history and turns that JSON into CSV. UnitJson
 * extends each attempt's shift summary with its steps. UnitCsv reads that JSON back, repeating the
 * number's serial, state and void reason on every row. Every cell goes through Text or UtcTime,
 * which apply the spreadsheet and CSV quoting.
 */
#include "dashboard/unit_json.h"

#include <ctime>

#include "dashboard/shift_json.h"

namespace kr::dashboard {
namespace {

nlohmann::json OptionalNumber(const std::optional<int64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A cell of text: quoted when it holds a separator, a quote or a line break; a leading
// = + - @ or control character (a formula to a spreadsheet) is preceded by an apostrophe.
std::string TextCell(const std::string& text) {
  // The apostrophe goes in before the quoting check, so when both apply it ends up inside the
  // quotes.
  std::string cell = text;
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' ||
                        cell[0] == '\t' || cell[0] == '\r')) {
    cell.insert(0, "'");
  }
  // Example: say "hi", ok becomes "say ""hi"", ok", with each quote doubled and the whole cell
  // wrapped in quotes.
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string Text(const nlohmann::json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return TextCell(value.get<std::string>());
  // Booleans become 1 and 0. Numbers are dumped as JSON text and skip TextCell, so a negative
  // number gets no apostrophe.
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return value.dump();
}

std::string UtcTime(const nlohmann::json& ms) {
  // A null time, such as an attempt with no end, gives an empty cell.
  if (!ms.is_number_integer()) return "";
  // Milliseconds are cut to whole seconds, so 1500 becomes one second after the epoch.
  const std::time_t seconds = std::time_t(ms.get<int64_t>() / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string Row(std::initializer_list<std::string> cells) {
  std::string line;
  for (const auto& cell : cells) {
    if (!line.empty()) line += ',';
    line += cell;
  }
  // Each row ends in CRLF, the line break CSV uses.
  return line + "\r\n";
}

}  // namespace

nlohmann::json UnitJson(const store::SerialHistory& history) {
  const auto& number = history.number;
  nlohmann::json attempts = nlohmann::json::array();
  for (const auto& unit : history.units) {
    nlohmann::json attempt = UnitSummaryJson(unit);
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : unit.steps) {
      steps.push_back({{"seq", step.seq},
                       {"name", step.name},
                       {"result", step.result},
                       {"seconds", step.seconds},
                       {"message", step.message}});
    }
    // Steps are added after the summary, so the attempt keeps every summary field plus its steps.
    attempt["steps"] = std::move(steps);
    attempts.push_back(std::move(attempt));
  }
  return {{"serial", number.serial},
          {"series", number.series},
          {"state", store::SerialStateName(number.state)},
          {"void_reason", number.voidReason},
          {"station", number.station},
          {"port", number.port},
          {"unit_id", OptionalNumber(number.unitId)},
          {"reserved_at", number.reservedAt},
          {"written_at", OptionalNumber(number.writtenAt)},
          {"verified_at", OptionalNumber(number.verifiedAt)},
          {"voided_at", OptionalNumber(number.voidedAt)},
          {"attempts", std::move(attempts)}};
}

std::string UnitCsv(const nlohmann::json& unit) {
  std::string csv = Row({"serial", "state", "void_reason", "attempt", "station", "port",
                         "started_utc", "ended_utc", "verdict", "reason", "rework", "fw_before",
                         "fw_after", "step", "step_name", "result", "seconds", "message"});
  const std::string serial = Text(unit["serial"]);
  const std::string state = Text(unit["state"]);
  const std::string voidReason = Text(unit["void_reason"]);
  // The lambda writes the attempt's columns once per call, and the step columns stay blank when it
  // is passed null.
  for (const auto& attempt : unit["attempts"]) {
    auto row = [&](const nlohmann::json& step) {
      const bool none = step.is_null();
      csv +=
          Row({serial, state, voidReason, Text(attempt["id"]), Text(attempt["station"]),
               Text(attempt["port"]), UtcTime(attempt["started_at"]), UtcTime(attempt["ended_at"]),
               Text(attempt["verdict"]), Text(attempt["reason"]), Text(attempt["rework"]),
               Text(attempt["fw_before"]), Text(attempt["fw_after"]), none ? "" : Text(step["seq"]),
               none ? "" : Text(step["name"]), none ? "" : Text(step["result"]),
               none ? "" : Text(step["seconds"]), none ? "" : Text(step["message"])});
    };
    // row(nullptr) gives a stepless attempt its row, and the loop below then adds nothing for it.
    if (attempt["steps"].empty()) row(nullptr);
    for (const auto& step : attempt["steps"]) row(step);
  }
  return csv;
}

}  // namespace kr::dashboard
