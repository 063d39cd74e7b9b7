// The worker protocol: every message both ways as it goes on the line, read back to the same
// message, and the lines a side refuses with the reason it names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "station/worker_protocol.h"

namespace kr::station::protocol {
namespace {

using AnyMessage = std::variant<WorkerMessage, StationMessage>;
// Chooses the decoder a case's line goes through: worker lines through DecodeWorkerMessage,
// station lines through DecodeStationMessage.
enum class From { kWorker, kStation };

// An accepted case holds the message its line must decode to and encode back to exactly. A refused
// case holds none, and refusal is a fragment the decoder's error must contain.
struct Case {
  const char* name;
  From from;
  std::string line;
  std::optional<AnyMessage> message;  // none: the line is refused
  const char* refusal = "";           // what the refusal names
};

// A unit-done with every field set and two steps. Its encoding must equal the "unit failed" line
// byte for byte, so field order and the seconds' decimals matter.
UnitDone FailedUnit() {
  UnitDone done;
  done.serial = 7000;
  done.fwBefore = "1.4";
  done.fwAfter = "2.2";
  done.steps = {{Step::kIdentity, "ok", 1.5}, {Step::kFirmware, "timed-out", 71.25}};
  done.verdict = UnitVerdict::kFailed;
  done.reason = "the device did not answer within 71 s";
  done.exit = 6;
  return done;
}

// Serial and firmware versions stay at their defaults. The matching line shows them as null and
// empty strings, and 0.0 seconds keeps its decimal point.
UnitDone StoppedUnitWithoutSerial() {
  UnitDone done;
  done.steps = {{Step::kVoice, "skipped", 0.0}};
  done.verdict = UnitVerdict::kStopped;
  done.reason = "stopped";
  done.exit = 9;
  return done;
}

// Accepted lines list their keys in alphabetical order because Encode's output must equal them.
// 4294967295, the largest 32-bit unsigned value, is accepted, while 4294967296 and -1 are refused.
const Case kCases[] = {
    // From the worker.
    {"waiting for a port", From::kWorker, R"({"type":"waiting","v":1,"what":"port"})",
     WorkerMessage{Waiting{WaitingFor::kPort}}},
    {"waiting for a unit to go", From::kWorker, R"({"type":"waiting","v":1,"what":"departure"})",
     WorkerMessage{Waiting{WaitingFor::kDeparture}}},
    {"unit started", From::kWorker, R"({"type":"unit-started","v":1})",
     WorkerMessage{UnitStarted{}}},
    {"unit reached", From::kWorker,
     R"({"fw_before":"1.4","serial":null,"type":"unit-reached","v":1})",
     WorkerMessage{UnitReached{"1.4", std::nullopt}}},
    {"unit reached, holding a serial number", From::kWorker,
     R"({"fw_before":"2.2","serial":104233,"type":"unit-reached","v":1})",
     WorkerMessage{UnitReached{"2.2", 104233u}}},
    {"step started", From::kWorker, R"({"step":"gps","type":"step-started","v":1})",
     WorkerMessage{StepStarted{Step::kGps}}},
    {"progress", From::kWorker,
     R"({"bytes":32768,"eta":3,"percent":50,"rate":11000,"total":65536,"transfer":"upload","type":"progress","v":1})",
     WorkerMessage{Progress{{console::Transfer::kUpload, 32768, 65536, 50, 11000, 3}}}},
    {"status", From::kWorker,
     R"({"text":"the device is programming its flash","type":"status","v":1,"what":"programming"})",
     WorkerMessage{Status{"programming", "the device is programming its flash"}}},
    {"need a serial number", From::kWorker, R"({"type":"need-serial","v":1})",
     WorkerMessage{NeedSerial{}}},
    {"serial confirmed, the highest", From::kWorker,
     R"({"serial":4294967295,"type":"serial-confirmed","v":1})",
     WorkerMessage{SerialConfirmed{4294967295u}}},
    {"step done", From::kWorker,
     R"({"exit":5,"reason":"the device refused the upload's checksum","result":"device-refused","seconds":12.5,"step":"firmware","type":"step-done","v":1})",
     WorkerMessage{StepDone{Step::kFirmware, "device-refused",
                            "the device refused the upload's checksum", 5, 12.5}}},
    {"unit failed", From::kWorker,
     R"({"exit":6,"fw_after":"2.2","fw_before":"1.4","reason":"the device did not answer within 71 s","serial":7000,"steps":[{"result":"ok","seconds":1.5,"step":"identity"},{"result":"timed-out","seconds":71.25,"step":"firmware"}],"type":"unit-done","v":1,"verdict":"failed"})",
     WorkerMessage{FailedUnit()}},
    {"unit stopped, no serial number", From::kWorker,
     R"({"exit":9,"fw_after":"","fw_before":"","reason":"stopped","serial":null,"steps":[{"result":"skipped","seconds":0.0,"step":"voice"}],"type":"unit-done","v":1,"verdict":"stopped"})",
     WorkerMessage{StoppedUnitWithoutSerial()}},
    // From the station.
    {"a serial number", From::kStation, R"({"serial":7000,"type":"serial","v":1})",
     StationMessage{SerialGiven{7000}}},
    {"no serial number left", From::kStation, R"({"type":"no-serial","v":1,"why":"used-up"})",
     StationMessage{NoSerial{NoSerialWhy::kUsedUp}}},
    {"no serial number recorded", From::kStation,
     R"({"type":"no-serial","v":1,"why":"cannot-issue"})",
     StationMessage{NoSerial{NoSerialWhy::kCannotIssue}}},
    {"stop", From::kStation, R"({"type":"stop","v":1})", StationMessage{Stop{}}},
    {"finish", From::kStation, R"({"type":"finish","v":1})", StationMessage{Finish{}}},
    {"hold", From::kStation, R"({"held":true,"type":"hold","v":1})", StationMessage{Hold{true}}},
    {"go on", From::kStation, R"({"held":false,"type":"hold","v":1})", StationMessage{Hold{false}}},
    {"hold without saying which", From::kStation, R"({"held":"yes","type":"hold","v":1})",
     std::nullopt, "\"held\" is not true or false"},
    // Refused.
    {"not JSON", From::kWorker, "serial 7000", std::nullopt, "not a JSON object"},
    {"a list", From::kStation, "[1,2]", std::nullopt, "not a JSON object"},
    {"no version", From::kStation, R"({"type":"stop"})", std::nullopt, "\"v\""},
    {"another version", From::kStation, R"({"type":"stop","v":2})", std::nullopt,
     "protocol version 2, not 1"},
    {"a worker's type from the station", From::kStation, R"({"type":"need-serial","v":1})",
     std::nullopt, "no station message of type \"need-serial\""},
    {"a station's type from a worker", From::kWorker, R"({"type":"stop","v":1})", std::nullopt,
     "no worker message of type \"stop\""},
    {"a serial number past 32 bits", From::kStation,
     R"({"serial":4294967296,"type":"serial","v":1})", std::nullopt, "\"serial\""},
    {"a negative serial number", From::kWorker, R"({"serial":-1,"type":"serial-confirmed","v":1})",
     std::nullopt, "\"serial\""},
    {"a serial number as text", From::kStation, R"({"serial":"7000","type":"serial","v":1})",
     std::nullopt, "\"serial\""},
    {"an unknown step", From::kWorker, R"({"step":"paint","type":"step-started","v":1})",
     std::nullopt, "\"step\""},
    {"an unknown verdict", From::kWorker,
     R"({"exit":0,"fw_after":"","fw_before":"","reason":"","serial":null,"steps":[],"type":"unit-done","v":1,"verdict":"maybe"})",
     std::nullopt, "\"verdict\""},
    {"steps not a list", From::kWorker,
     R"({"exit":0,"fw_after":"","fw_before":"","reason":"","steps":{},"type":"unit-done","v":1,"verdict":"ok"})",
     std::nullopt, "\"steps\""},
    {"a missing field", From::kWorker, R"({"type":"step-done","v":1,"step":"gps"})", std::nullopt,
     "\"result\""},
};

// On a refusal the decoder's error is left in `error` and nullopt is returned. The worker branch
// never tries the station decoder, so a station type sent by a worker is refused.
std::optional<AnyMessage> Decode(From from, const std::string& line, std::string& error) {
  if (from == From::kWorker) {
    if (const auto message = DecodeWorkerMessage(line, error)) return AnyMessage{*message};
  } else if (const auto message = DecodeStationMessage(line, error)) {
    return AnyMessage{*message};
  }
  return std::nullopt;
}

// std::visit calls protocol::Encode for whichever message kind the variant holds.
std::string Encode(const AnyMessage& message) {
  return std::visit([](const auto& m) { return protocol::Encode(m); }, message);
}

// Accepted lines are checked both ways: the expected message must encode to the line, and the line
// must decode to an equal message.
TEST(WorkerProtocol, EveryMessageGoesOnItsLineAndReadsBackAsItWas) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<AnyMessage> decoded = Decode(c.from, c.line, error);
    if (c.message) {
      // Checked before decoding is asserted, so an encoder mismatch is still reported when
      // decoding fails.
      EXPECT_EQ(Encode(*c.message), c.line);
      ASSERT_TRUE(decoded) << error;
      // On a mismatch, the decoded message is shown in its encoded form.
      EXPECT_TRUE(*decoded == *c.message) << Encode(*decoded);
    } else {
      // A refused line must not decode, and the error must name the reason.
      EXPECT_FALSE(decoded);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace kr::station::protocol
