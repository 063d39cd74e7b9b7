// What the station and its workers say to each other: typed messages both ways, each sent as
// one JSON object on a line of its own, carrying the protocol's version ("v") and its type.
// The worker writes on its standard output, the station on the worker's standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/progress_meter.h"
#include "station/recipe.h"

namespace kr::station::protocol {

inline constexpr int kVersion = 1;

// --- from the worker ---

enum class WaitingFor {
  kPort,       // the port does not exist yet
  kDevice,     // a unit's banner
  kDeparture,  // the unit to go
};
struct Waiting {
  WaitingFor what = WaitingFor::kDevice;
};
// A unit is there: its identity is read next, then its recipe runs.
struct UnitStarted {};
// The unit answered the first identity read.
struct UnitReached {
  std::string fwBefore;  // "1.4"; empty when it holds no valid record
  // The serial number its record holds; none without a valid record (a unit brought back
  // for rework may keep it).
  std::optional<uint32_t> serial;
};
struct StepStarted {
  Step step = Step::kIdentity;
};
// How far the step's transfer has got.
struct Progress {
  console::ProgressFigures figures;
};
// Something the device did, in the command line's words.
struct Status {
  std::string what;
  std::string text;
};
// The identity step needs a serial number: the station answers with SerialGiven or NoSerial.
struct NeedSerial {};
// The unit's read-back shows the number.
struct SerialConfirmed {
  uint32_t serial = 0;
};
struct StepDone {
  Step step = Step::kIdentity;
  std::string result;  // "ok", or the verdict's word ("device-refused", "timed-out", ...)
  std::string reason;  // empty when ok
  int exit = 0;        // the exit status the step's failure implies
  double seconds = 0;
};
// One step of a unit as its production-log row shows it.
struct StepRecord {
  Step step = Step::kIdentity;
  std::string result;  // as StepDone's, or "skipped"
  double seconds = 0;
};
enum class UnitVerdict { kOk, kFailed, kStopped };
struct UnitDone {
  std::optional<uint32_t> serial;  // none when the recipe wrote none
  std::string fwBefore;            // "1.4"; empty when it could not be read
  std::string fwAfter;
  std::vector<StepRecord> steps;  // every step of the recipe, in its order
  UnitVerdict verdict = UnitVerdict::kOk;
  std::string reason;  // why the unit failed or stopped; empty when ok
  int exit = 0;
};

using WorkerMessage = std::variant<Waiting, UnitStarted, UnitReached, StepStarted, Progress, Status,
                                   NeedSerial, SerialConfirmed, StepDone, UnitDone>;

// --- from the station ---

struct SerialGiven {
  uint32_t serial = 0;
};
enum class NoSerialWhy {
  kUsedUp,       // the range has no number left
  kCannotIssue,  // the number could not be recorded before use
};
struct NoSerial {
  NoSerialWhy why = NoSerialWhy::kUsedUp;
};
// Finish the step under way and start no other.
struct Stop {};
// Finish the unit under way and start no other (the serial numbers are used up).
struct Finish {};
// Start no new unit until told otherwise (held = false): the store cannot be reached.
struct Hold {
  bool held = true;
};

using StationMessage = std::variant<SerialGiven, NoSerial, Stop, Finish, Hold>;

// --- lines ---

// The message as the object that goes on the line.
nlohmann::json ToJson(const WorkerMessage& message);
nlohmann::json ToJson(const StationMessage& message);
// The message as one line, without its line end.
std::string Encode(const WorkerMessage& message);
std::string Encode(const StationMessage& message);
// The message a line holds; none (and `error` set) for anything else: not JSON, another
// version, an unknown type, a field missing or of the wrong kind.
std::optional<WorkerMessage> DecodeWorkerMessage(const std::string& line, std::string& error);
std::optional<StationMessage> DecodeStationMessage(const std::string& line, std::string& error);

const char* UnitVerdictName(UnitVerdict verdict);
const char* NoSerialText(NoSerialWhy why);

// Messages are equal when every field is.
bool operator==(const Waiting& a, const Waiting& b);
bool operator==(const UnitStarted&, const UnitStarted&);
bool operator==(const UnitReached& a, const UnitReached& b);
bool operator==(const StepStarted& a, const StepStarted& b);
bool operator==(const Progress& a, const Progress& b);
bool operator==(const Status& a, const Status& b);
bool operator==(const NeedSerial&, const NeedSerial&);
bool operator==(const SerialConfirmed& a, const SerialConfirmed& b);
bool operator==(const StepDone& a, const StepDone& b);
bool operator==(const StepRecord& a, const StepRecord& b);
bool operator==(const UnitDone& a, const UnitDone& b);
bool operator==(const SerialGiven& a, const SerialGiven& b);
bool operator==(const NoSerial& a, const NoSerial& b);
bool operator==(const Stop&, const Stop&);
bool operator==(const Finish&, const Finish&);
bool operator==(const Hold& a, const Hold& b);

}  // namespace kr::station::protocol
