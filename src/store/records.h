// The plain records the store takes and hands back. Times are milliseconds since the epoch,
// UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr::store {

enum class SerialState { kReserved, kWritten, kVerified, kVoid };
enum class Verdict { kRunning, kOk, kFailed, kStopped };

// The names the database holds: "reserved", "written", "verified", "void"; "running", "ok",
// "failed", "stopped".
const char* SerialStateName(SerialState state);
const char* VerdictName(Verdict verdict);
std::optional<SerialState> ParseSerialState(const std::string& name);
std::optional<Verdict> ParseVerdict(const std::string& name);

// A range of serial numbers; `next` is the first one not handed out yet.
struct SeriesInfo {
  std::string name;
  int64_t first = 0;
  int64_t last = 0;
  int64_t next = 0;
};

// One number handed out, and what became of it.
struct SerialRecord {
  int64_t serial = 0;
  std::string series;
  SerialState state = SerialState::kReserved;
  std::string voidReason;  // empty unless void
  std::string station;
  std::string port;
  std::string requestId;
  std::optional<int64_t> unitId;  // the unit attempt that verified it
  int64_t reservedAt = 0;
  std::optional<int64_t> writtenAt;
  std::optional<int64_t> verifiedAt;
  std::optional<int64_t> voidedAt;
};

struct StepRecord {
  int seq = 0;  // 1, 2, ... in the order the steps ran
  std::string name;
  std::string result;  // "ok", or what went wrong
  double seconds = 0;
  std::string message;
};

// One attempt at one unit.
struct UnitRecord {
  int64_t id = 0;
  std::string station;
  std::string port;
  std::optional<int64_t> serial;
  std::string fwBefore;
  std::string fwAfter;
  Verdict verdict = Verdict::kRunning;
  std::string reason;
  bool rework = false;  // the unit already held a verified number of the series
  int64_t startedAt = 0;
  std::optional<int64_t> endedAt;
  std::vector<StepRecord> steps;
};

// How a unit attempt ended.
struct UnitEnd {
  std::optional<int64_t> serial;
  std::string fwAfter;
  Verdict verdict = Verdict::kFailed;
  std::string reason;
  bool rework = false;
  int64_t endedAt = 0;
};

// A station's live state: "running", "waiting-for-database", "stopped".
struct StationState {
  std::string name;
  std::string host;
  int64_t pid = 0;
  int64_t startedAt = 0;
  int64_t heartbeatAt = 0;
  std::string state;
  std::string message;
};

// A port's live state: "waiting", "running", "done", "failed", "gone".
struct PortState {
  std::string station;
  std::string port;
  std::string state;
  int stepIndex = 0;
  int stepCount = 0;
  std::string stepName;
  double progress = 0;  // 0 to 1 within the step
  std::optional<int64_t> serial;
  std::optional<int64_t> unitId;
  int64_t since = 0;  // when the port entered this state
  std::string message;
  int64_t updatedAt = 0;  // set by the store
};

// Which units a report covers. The time range is on the end of the attempt (a unit still
// running has none and is left out of a ranged query); empty fields do not filter.
struct UnitQuery {
  std::optional<int64_t> endedFrom;    // inclusive
  std::optional<int64_t> endedBefore;  // exclusive
  std::string station;
  std::optional<Verdict> verdict;
  bool withSteps = true;
  size_t limit = 0;  // the newest `limit` units; 0 for all
};

// A number with every unit attempt that carried it, oldest first.
struct SerialHistory {
  SerialRecord number;
  std::vector<UnitRecord> units;
};

// First-pass yield: of the first attempts (units not marked rework, ended ok or failed),
// how many passed.
struct YieldRow {
  std::string key;  // a day "YYYY-MM-DD" (UTC) or a step name
  int64_t attempts = 0;
  int64_t passed = 0;

  double Yield() const { return attempts ? double(passed) / double(attempts) : 0.0; }
};

struct YieldReport {
  std::vector<YieldRow> byDay;   // oldest day first
  std::vector<YieldRow> byStep;  // by step name
};

struct ImportSummary {
  int64_t verified = 0;
  int64_t voided = 0;
  int64_t units = 0;
  int64_t steps = 0;
};

}  // namespace kr::store
