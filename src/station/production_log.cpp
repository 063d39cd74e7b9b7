/*
 * Appends one CSV row per finished unit to a file opened for appending, and each row is written
 * and synced before Record returns. Open writes the header only when the file is empty, so a
 * restarted station keeps adding rows under the same columns. Record emits the five fixed fields,
 * then a result and seconds pair for every step in kAllSteps order, then the verdict, matching the
 * header column for column.
 */
#include "station/production_log.h"

#include <cstdio>

#include "console/os.h"

namespace kr::station {
namespace {

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string Field(const std::string& text) {
  // A field holding a comma, a quote or a line end is wrapped in quotes with each inner quote
  // doubled, so ab"c becomes "ab""c"; any other field goes out unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Seconds(double seconds) {
  char text[32];
  // One decimal place, so 12.34 seconds is written as "12.3".
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

}  // namespace

ProductionLog::~ProductionLog() {
  if (file_) std::fclose(file_);
}

bool ProductionLog::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "ab");
  // Seeking to the end makes ftell report the file's size, which decides below whether the header
  // is still needed.
  if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) {
    error = "cannot write the production log " + path;
    return false;
  }
  if (std::ftell(file_) > 0) return true;
  std::string header = "time,port,serial,fw_before,fw_after";
  for (Step step : kAllSteps)
    header += std::string(",") + StepName(step) + "," + StepName(step) + "_seconds";
  header += ",verdict";
  if (!WriteLine(header)) {
    error = "cannot write the production log " + path;
    return false;
  }
  return true;
}

bool ProductionLog::Record(const UnitRecord& unit) {
  std::string line = Field(unit.time) + "," + Field(unit.port) + "," + Field(unit.serial) + "," +
                     Field(unit.fwBefore) + "," + Field(unit.fwAfter);
  for (Step step : kAllSteps) {
    const auto found = unit.steps.find(step);
    // A step the unit never ran leaves both of its columns empty, so the row keeps as many columns
    // as the header.
    if (found == unit.steps.end())
      line += ",,";
    else
      line += "," + Field(found->second.result) + "," + Seconds(found->second.seconds);
  }
  line += "," + Field(unit.verdict);
  return WriteLine(line);
}

bool ProductionLog::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  // A line counts only once it is fully written and synced; a log whose Open failed or was never
  // called reports false.
  return file_ && std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
         console::SyncFile(file_);
}

}  // namespace kr::station
