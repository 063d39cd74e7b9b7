/*
 * Encodes and decodes the one-line JSON messages between the station and its workers. Every
 * message carries the protocol version "v" and a "type"; encoding builds the object with Message
 * plus the fields of its type through ToJson and writes it on one line. Decoding runs Envelope to
 * parse the line and check the version and type, then reads the type's fields with FieldReader,
 * which stops at the first bad field and names it in `error`. Enumerations travel as the names in
 * the tables below, and the equality operators compare every field of each message.
 */
#include "station/worker_protocol.h"

#include <tuple>

namespace kr::station::protocol {
namespace {

using nlohmann::json;

// Lets std::visit take one lambda for each alternative; the guide below deduces its base classes
// from the lambdas.
template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// The names on the line of each enumeration's values.
constexpr std::pair<WaitingFor, const char*> kWaitingNames[] = {
    {WaitingFor::kPort, "port"},
    {WaitingFor::kDevice, "device"},
    {WaitingFor::kDeparture, "departure"}};
constexpr std::pair<NoSerialWhy, const char*> kNoSerialNames[] = {
    {NoSerialWhy::kUsedUp, "used-up"}, {NoSerialWhy::kCannotIssue, "cannot-issue"}};
constexpr std::pair<UnitVerdict, const char*> kVerdictNames[] = {
    {UnitVerdict::kOk, "ok"}, {UnitVerdict::kFailed, "failed"}, {UnitVerdict::kStopped, "stopped"}};
constexpr std::pair<console::Transfer, const char*> kTransferNames[] = {
    {console::Transfer::kUpload, "upload"}, {console::Transfer::kDump, "dump"}};

// Linear search of a table; a value absent from it gives "?", which OneOf later refuses. For
// example, UnitVerdict::kFailed gives "failed".
template <typename Enum, size_t N>
const char* NameIn(const std::pair<Enum, const char*> (&names)[N], Enum value) {
  for (const auto& [named, text] : names)
    if (named == value) return text;
  return "?";
}

json Message(const char* type) {
  // Every message starts with the protocol version and its type, the two fields Envelope checks
  // first.
  return json{{"v", kVersion}, {"type", type}};
}

std::string Line(const json& object) {
  // An indent of -1 writes the whole object on one line, with newlines inside strings escaped, so
  // one message is one line of the pipe; invalid UTF-8 in a string is replaced rather than thrown,
  // and non-ASCII stays as UTF-8 bytes.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads the fields of one message, naming the first that is missing or of the wrong kind.
class FieldReader {
 public:
  // Holds references: the object and the error text must outlive the reader, and every method that
  // refuses writes `error`.
  FieldReader(const json& object, std::string& error) : object_(object), error_(error) {}

  bool Text(const char* key, std::string& out) {
    const json* value = Find(key);
    // A missing field and a field of the wrong kind get the same message.
    if (!value || !value->is_string()) return Refuse(key, "text");
    out = value->get<std::string>();
    return true;
  }
  bool Unsigned(const char* key, uint64_t highest, uint64_t& out) {
    const json* value = Find(key);
    // The JSON library stores non-negative integers as unsigned, so negatives and fractions fail
    // here. For example, with highest UINT32_MAX, 4294967296 is refused as "a number from 0 to
    // 4294967295".
    if (!value || !value->is_number_unsigned() || value->get<uint64_t>() > highest)
      return Refuse(key, "a number from 0 to " + std::to_string(highest));
    out = value->get<uint64_t>();
    return true;
  }
  // A serial number, or null (or no field) for none.
  bool OptionalSerial(const char* key, std::optional<uint32_t>& out) {
    // Cleared first so that a missing or null field leaves none, not a value from before.
    out.reset();
    const json* value = Find(key);
    if (!value || value->is_null()) return true;
    uint64_t number = 0;
    // A present number that is negative, fractional or above UINT32_MAX is an error, not none.
    if (!Unsigned(key, UINT32_MAX, number)) return false;
    out = uint32_t(number);
    return true;
  }
  bool Integer(const char* key, int64_t& out) {
    const json* value = Find(key);
    // Both signed and unsigned integers pass; a value written with a fraction, such as 3.0, is
    // refused.
    if (!value || !value->is_number_integer()) return Refuse(key, "a whole number");
    out = value->get<int64_t>();
    return true;
  }
  bool Real(const char* key, double& out) {
    const json* value = Find(key);
    if (!value || !value->is_number()) return Refuse(key, "a number");
    // Integers pass too and are converted to double.
    out = value->get<double>();
    return true;
  }
  bool StepOf(const char* key, Step& out) {
    std::string name;
    if (!Text(key, name)) return false;
    const std::optional<Step> step = StepNamed(name);
    // Text that StepNamed does not know is refused like a value of the wrong kind.
    if (!step) return Refuse(key, "a recipe step");
    out = *step;
    return true;
  }
  // One of `names`, by its place.
  template <typename Enum, size_t N>
  bool OneOf(const char* key, const std::pair<Enum, const char*> (&names)[N], Enum& out) {
    std::string name;
    if (!Text(key, name)) return false;
    // Names are compared exactly; the first entry whose text matches sets `out`.
    for (const auto& [value, text] : names) {
      if (name == text) {
        out = value;
        return true;
      }
    }
    return Refuse(key, "a known value");
  }
  const json* Find(const char* key) const {
    const auto found = object_.find(key);
    // The pointer points into the object being read, so it lives only as long as that object.
    return found == object_.end() ? nullptr : &*found;
  }
  bool Refuse(const char* key, const std::string& kind) {
    // For example, a missing serial gives: "serial" is not a number from 0 to 4294967295.
    error_ = std::string("\"") + key + "\" is not " + kind;
    return false;
  }

 private:
  const json& object_;
  std::string& error_;
};

// The object on a line, once its version is this protocol's; its type in `type`.
std::optional<json> Envelope(const std::string& line, std::string& type, std::string& error) {
  // With exceptions off the parser returns a discarded value for bad text, which is not an object,
  // so malformed lines and valid non-object JSON end up here alike.
  const json object = json::parse(line, nullptr, false);
  if (!object.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  FieldReader fields(object, error);
  int64_t version = 0;
  // A missing or non-integer version is refused before any comparison.
  if (!fields.Integer("v", version)) return std::nullopt;
  // A peer on another protocol version is refused with both numbers in the error, before its type
  // is read.
  if (version != kVersion) {
    error = "protocol version " + std::to_string(version) + ", not " + std::to_string(kVersion);
    return std::nullopt;
  }
  if (!fields.Text("type", type)) return std::nullopt;
  return object;
}

bool ReadFigures(FieldReader& fields, console::ProgressFigures& figures) {
  int64_t percent = 0;
  // The fields are read in this order and the first one that fails names the error; percent is
  // read as a 64-bit integer.
  if (!fields.OneOf("transfer", kTransferNames, figures.transfer) ||
      !fields.Integer("bytes", figures.bytes) || !fields.Integer("total", figures.total) ||
      !fields.Integer("percent", percent) || !fields.Integer("rate", figures.rate) ||
      !fields.Integer("eta", figures.eta))
    return false;
  figures.percent = int(percent);
  return true;
}

// The steps are a list of objects, which FieldReader cannot read, so each item gets a reader of
// its own writing the same error text; items are appended to `steps`.
bool ReadSteps(const json& object, std::vector<StepRecord>& steps, std::string& error) {
  const auto found = object.find("steps");
  if (found == object.end() || !found->is_array()) {
    error = "\"steps\" is not a list";
    return false;
  }
  // The first bad item ends the read; items read before it stay in `steps`, but the caller then
  // drops the whole message.
  for (const json& item : *found) {
    if (!item.is_object()) {
      error = "a step is not an object";
      return false;
    }
    FieldReader fields(item, error);
    StepRecord step;
    if (!fields.StepOf("step", step.step) || !fields.Text("result", step.result) ||
        !fields.Real("seconds", step.seconds))
      return false;
    steps.push_back(step);
  }
  return true;
}

std::optional<WorkerMessage> ReadWorkerMessage(const json& object, const std::string& type,
                                               std::string& error) {
  FieldReader fields(object, error);
  // Chosen by the type text; types with no fields, unit-started and need-serial, are made without
  // reading anything.
  if (type == "waiting") {
    Waiting message;
    if (!fields.OneOf("what", kWaitingNames, message.what)) return std::nullopt;
    return message;
  }
  if (type == "unit-started") return UnitStarted{};
  // fw_before must be present as text even when empty, while the serial may be null or missing.
  if (type == "unit-reached") {
    UnitReached message;
    if (!fields.Text("fw_before", message.fwBefore) ||
        !fields.OptionalSerial("serial", message.serial))
      return std::nullopt;
    return message;
  }
  if (type == "step-started") {
    StepStarted message;
    if (!fields.StepOf("step", message.step)) return std::nullopt;
    return message;
  }
  if (type == "progress") {
    Progress message;
    if (!ReadFigures(fields, message.figures)) return std::nullopt;
    return message;
  }
  if (type == "status") {
    Status message;
    if (!fields.Text("what", message.what) || !fields.Text("text", message.text))
      return std::nullopt;
    return message;
  }
  if (type == "need-serial") return NeedSerial{};
  if (type == "serial-confirmed") {
    uint64_t serial = 0;
    // Here the serial is required; null or missing is an error, unlike in unit-reached and
    // unit-done.
    if (!fields.Unsigned("serial", UINT32_MAX, serial)) return std::nullopt;
    return SerialConfirmed{uint32_t(serial)};
  }
  if (type == "step-done") {
    StepDone message;
    int64_t exit = 0;
    if (!fields.StepOf("step", message.step) || !fields.Text("result", message.result) ||
        !fields.Text("reason", message.reason) || !fields.Integer("exit", exit) ||
        !fields.Real("seconds", message.seconds))
      return std::nullopt;
    message.exit = int(exit);
    return message;
  }
  if (type == "unit-done") {
    UnitDone message;
    int64_t exit = 0;
    // Checked in order, so the first bad field in this list is the one reported; ReadSteps writes
    // its own error text.
    if (!fields.OptionalSerial("serial", message.serial) ||
        !fields.Text("fw_before", message.fwBefore) || !fields.Text("fw_after", message.fwAfter) ||
        !ReadSteps(object, message.steps, error) ||
        !fields.OneOf("verdict", kVerdictNames, message.verdict) ||
        !fields.Text("reason", message.reason) || !fields.Integer("exit", exit))
      return std::nullopt;
    message.exit = int(exit);
    return message;
  }
  // An unknown type is an error that names it.
  error = "no worker message of type \"" + type + "\"";
  return std::nullopt;
}

}  // namespace

const char* UnitVerdictName(UnitVerdict verdict) {
  return NameIn(kVerdictNames, verdict);
}

// Texts for the station's refusal, used as the reason of the failed identity step; the last return
// covers a value outside the enumeration.
const char* NoSerialText(NoSerialWhy why) {
  switch (why) {
    case NoSerialWhy::kUsedUp:
      return "no serial number left in the range";
    case NoSerialWhy::kCannotIssue:
      return "the store cannot record a serial number";
  }
  return "no serial number";
}

// std::visit needs a lambda for each alternative of the variant, so a message type added without
// one here does not compile.
json ToJson(const WorkerMessage& message) {
  return std::visit(Overloaded{
                        [](const Waiting& m) {
                          json object = Message("waiting");
                          object["what"] = NameIn(kWaitingNames, m.what);
                          return object;
                        },
                        [](const UnitStarted&) { return Message("unit-started"); },
                        [](const UnitReached& m) {
                          json object = Message("unit-reached");
                          object["fw_before"] = m.fwBefore;
                          // No serial is written as null, which OptionalSerial reads back as none.
                          object["serial"] = m.serial ? json(*m.serial) : json(nullptr);
                          return object;
                        },
                        [](const StepStarted& m) {
                          json object = Message("step-started");
                          object["step"] = StepName(m.step);
                          return object;
                        },
                        [](const Progress& m) {
                          json object = Message("progress");
                          // Encoding names the transfer with console::TransferName while decoding
                          // matches kTransferNames, so a progress line decodes only while the two
                          // give the same names.
                          object["transfer"] = console::TransferName(m.figures.transfer);
                          object["bytes"] = m.figures.bytes;
                          object["total"] = m.figures.total;
                          object["percent"] = m.figures.percent;
                          object["rate"] = m.figures.rate;
                          object["eta"] = m.figures.eta;
                          return object;
                        },
                        [](const Status& m) {
                          json object = Message("status");
                          object["what"] = m.what;
                          object["text"] = m.text;
                          return object;
                        },
                        [](const NeedSerial&) { return Message("need-serial"); },
                        [](const SerialConfirmed& m) {
                          json object = Message("serial-confirmed");
                          object["serial"] = m.serial;
                          return object;
                        },
                        [](const StepDone& m) {
                          json object = Message("step-done");
                          object["step"] = StepName(m.step);
                          object["result"] = m.result;
                          object["reason"] = m.reason;
                          object["exit"] = m.exit;
                          object["seconds"] = m.seconds;
                          return object;
                        },
                        [](const UnitDone& m) {
                          json object = Message("unit-done");
                          object["serial"] = m.serial ? json(*m.serial) : json(nullptr);
                          object["fw_before"] = m.fwBefore;
                          object["fw_after"] = m.fwAfter;
                          // Set to an empty list first, so a unit with no steps still sends the
                          // list that ReadSteps requires.
                          object["steps"] = json::array();
                          for (const StepRecord& step : m.steps)
                            object["steps"].push_back({{"step", StepName(step.step)},
                                                       {"result", step.result},
                                                       {"seconds", step.seconds}});
                          // A verdict missing from kVerdictNames would be written as "?", which
                          // decoding refuses.
                          object["verdict"] = UnitVerdictName(m.verdict);
                          object["reason"] = m.reason;
                          object["exit"] = m.exit;
                          return object;
                        },
                    },
                    message);
}

json ToJson(const StationMessage& message) {
  return std::visit(Overloaded{
                        [](const SerialGiven& m) {
                          // A given number travels with type "serial", the type
                          // DecodeStationMessage looks for.
                          json object = Message("serial");
                          object["serial"] = m.serial;
                          return object;
                        },
                        [](const NoSerial& m) {
                          json object = Message("no-serial");
                          object["why"] = NameIn(kNoSerialNames, m.why);
                          return object;
                        },
                        [](const Stop&) { return Message("stop"); },
                        [](const Finish&) { return Message("finish"); },
                        [](const Hold& m) {
                          json object = Message("hold");
                          object["held"] = m.held;
                          return object;
                        },
                    },
                    message);
}

// Encode adds no line end; WorkerChannel::Send appends the newline itself.
std::string Encode(const WorkerMessage& message) {
  return Line(ToJson(message));
}

std::string Encode(const StationMessage& message) {
  return Line(ToJson(message));
}

std::optional<WorkerMessage> DecodeWorkerMessage(const std::string& line, std::string& error) {
  std::string type;
  const std::optional<json> object = Envelope(line, type, error);
  if (!object) return std::nullopt;
  return ReadWorkerMessage(*object, type, error);
}

std::optional<StationMessage> DecodeStationMessage(const std::string& line, std::string& error) {
  std::string type;
  const std::optional<json> object = Envelope(line, type, error);
  if (!object) return std::nullopt;
  // The station's messages are read here, after the same envelope check as the worker's.
  FieldReader fields(*object, error);
  if (type == "serial") {
    uint64_t serial = 0;
    if (!fields.Unsigned("serial", UINT32_MAX, serial)) return std::nullopt;
    return SerialGiven{uint32_t(serial)};
  }
  if (type == "no-serial") {
    NoSerial message;
    if (!fields.OneOf("why", kNoSerialNames, message.why)) return std::nullopt;
    return message;
  }
  if (type == "stop") return Stop{};
  if (type == "finish") return Finish{};
  if (type == "hold") {
    // FieldReader has no boolean reader, so held is checked by hand and Refuse only fills in the
    // error.
    const json* held = fields.Find("held");
    if (!held || !held->is_boolean()) {
      fields.Refuse("held", "true or false");
      return std::nullopt;
    }
    return Hold{held->get<bool>()};
  }
  error = "no station message of type \"" + type + "\"";
  return std::nullopt;
}

bool operator==(const Waiting& a, const Waiting& b) {
  return a.what == b.what;
}
bool operator==(const UnitStarted&, const UnitStarted&) {
  return true;
}
bool operator==(const UnitReached& a, const UnitReached& b) {
  return a.fwBefore == b.fwBefore && a.serial == b.serial;
}
bool operator==(const StepStarted& a, const StepStarted& b) {
  return a.step == b.step;
}
bool operator==(const Progress& a, const Progress& b) {
  // Every progress figure counts, the transfer kind included.
  const console::ProgressFigures &x = a.figures, &y = b.figures;
  return std::tie(x.transfer, x.bytes, x.total, x.percent, x.rate, x.eta) ==
         std::tie(y.transfer, y.bytes, y.total, y.percent, y.rate, y.eta);
}
bool operator==(const Status& a, const Status& b) {
  return std::tie(a.what, a.text) == std::tie(b.what, b.text);
}
bool operator==(const NeedSerial&, const NeedSerial&) {
  return true;
}
bool operator==(const SerialConfirmed& a, const SerialConfirmed& b) {
  return a.serial == b.serial;
}
bool operator==(const StepDone& a, const StepDone& b) {
  // Seconds are compared exactly as doubles, so two otherwise equal step reports with different
  // timings differ.
  return std::tie(a.step, a.result, a.reason, a.exit, a.seconds) ==
         std::tie(b.step, b.result, b.reason, b.exit, b.seconds);
}
bool operator==(const StepRecord& a, const StepRecord& b) {
  return std::tie(a.step, a.result, a.seconds) == std::tie(b.step, b.result, b.seconds);
}
bool operator==(const UnitDone& a, const UnitDone& b) {
  // The steps compare item by item through the StepRecord operator above.
  return std::tie(a.serial, a.fwBefore, a.fwAfter, a.steps, a.verdict, a.reason, a.exit) ==
         std::tie(b.serial, b.fwBefore, b.fwAfter, b.steps, b.verdict, b.reason, b.exit);
}
bool operator==(const SerialGiven& a, const SerialGiven& b) {
  return a.serial == b.serial;
}
bool operator==(const NoSerial& a, const NoSerial& b) {
  return a.why == b.why;
}
bool operator==(const Stop&, const Stop&) {
  return true;
}
bool operator==(const Finish&, const Finish&) {
  return true;
}
bool operator==(const Hold& a, const Hold& b) {
  return a.held == b.held;
}

}  // namespace kr::station::protocol
