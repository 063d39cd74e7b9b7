/*
 * Turns each core Event into a constant tag and a one-line sentence; small helpers build the
 * phrases shared by the test, button and GPS events. The chunk and dump-block events carry an
 * empty sentence, since they only drive progress.
 */
#include "console/event_text.h"

#include "console/problem_text.h"
#include "console/test_names.h"

namespace kr::console {
namespace {

std::string Test(const Event& event) {
  return std::string("the ") + TestName(event.test) + " test";
}

// event.index is zero-based, so index 0 reads "button 1".
std::string Button(const Event& event) {
  return "button " + std::to_string(event.index + 1);
}

// For 300 characters with a misplaced '$' and a lost device this gives "GPS text read, 300
// characters, a '$' in the middle of a line; then the device went away".
std::string GpsText(const Event& event) {
  std::string text = event.text.empty()
                         ? std::string("no GPS text arrived")
                         : "GPS text read, " + std::to_string(event.text.size()) + " characters";
  if (event.misplaced) text += ", a '$' in the middle of a line";
  return event.lost ? text + "; then the device went away" : text;
}

}  // namespace

// Each listed kind returns from the switch; a value outside it reaches the generic "event" tag
// with no text.
EventLine DescribeEvent(const Event& event) {
  switch (event.kind) {
    case EventKind::kPortOpenFailed:
      // Here event.number holds the COM number of the port that would not open.
      return {"port-open-failed", "COM" + std::to_string(event.number) + " would not open"};
    case EventKind::kUpdateModeEntered:
      return {"update-mode", "the device is in update mode"};
    case EventKind::kUpdateModeRefused:
      return {"update-mode-refused", "the device did not answer the enter token"};
    case EventKind::kConnectionLost:
      return {"connection-lost", "the connection to the device was lost"};
    case EventKind::kIdentityRead:
      return {"identity-read", "identity record read"};
    case EventKind::kNoIdentityRecord:
      return {"no-identity-record", "the device holds no valid identity record"};
    case EventKind::kDbVersionRead:
      // event.text carries the version as the device reported it.
      return {"db-version", "DB version " + event.text};
    case EventKind::kFileRefused:
      return {"file-refused", FileProblemText(event.text, event.file)};
    case EventKind::kWrongFamily:
      // event.number holds the family here and is narrowed to a byte for the wording.
      return {"wrong-family", WrongFamilyText(uint8_t(event.number))};
    case EventKind::kImageRefused:
      return {"image-refused", ImageProblemText(event.image)};
    case EventKind::kPayloadPrepared:
      return {"payload", "sending " + std::to_string(event.total) + " bytes"};
    case EventKind::kChunkSent:
      return {"chunk", ""};
    case EventKind::kChecksumError:
      return {"checksum-error", "the device refused the upload's checksum"};
    case EventKind::kProgramming:
      return {"programming", "the device is programming its flash"};
    case EventKind::kUpgradeFinished:
      return {"upgrade-finished", "the device has programmed its new firmware"};
    case EventKind::kDumpStarted:
      return {"dump-started", "the flash dump has begun"};
    case EventKind::kDumpBlock:
      return {"dump-block", ""};
    case EventKind::kTestPreparing:
      return {"test-preparing", Test(event) + " is about to begin"};
    case EventKind::kTestStarted:
      return {"test-started", Test(event) + " has begun"};
    case EventKind::kTestOver:
      return {"test-over", Test(event) + " is over"};
    case EventKind::kButtonReported:
      return {"button-reported", Button(event) + " reported"};
    case EventKind::kButtonMissing:
      return {"button-missing", Button(event) + " did not report"};
    case EventKind::kTestPassed:
      return {"test-passed", Test(event) + " passed"};
    case EventKind::kTestFailed:
      return {"test-failed", Test(event) + " failed"};
    case EventKind::kGpsTextRead:
      return {"gps-text", GpsText(event)};
    case EventKind::kAutoRunStarted:
      return {"auto-run", "the device's firmware suits the automatic run"};
  }
  // Reached only by a kind the switch does not name.
  return {"event", ""};
}

}  // namespace kr::console
