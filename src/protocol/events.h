// What the core tells while it works: one typed event at each moment a front end may show
// something, delivered to the one observer installed for the operation under way. The core
// never shows a text itself; the dialog turns these events into its status texts, fields and
// message boxes, the command line into progress lines or JSON.
#pragma once

#include <cstdint>
#include <string>

namespace kr {

struct IdentityRecord;

// The device's self-tests, and the GPS text test.
enum class FactoryTest { kLed, kAllWave, kOneWave, kButtons, kAd, kVibration, kGps };

// The three uploads, by the number the device's header frames know them by.
enum UploadKind : int { kUploadVoice = 1, kUploadGps = 2, kUploadFirmware = 3 };

// Why a file could not be used.
enum class FileProblem {
  kMissing,       // cannot be opened or read whole
  kTooLarge,      // over the 1 MiB payload buffer
  kNoMemory,      // its contents find no memory
  kCannotCreate,  // cannot be opened for writing
  kWriteFailed,   // not written completely
};

// Why the carried firmware image was refused before an upgrade.
enum class ImageProblem {
  kChecksum,  // the body's sum is not the checksum word
  kMarker,    // the marker text does not read
};

enum class EventKind {
  kPortOpenFailed,     // `number`: the COM number that would not open
  kUpdateModeEntered,  // the device answered the enter token
  kUpdateModeRefused,  // no answer: about to send the exit token and close the port
  kConnectionLost,     // the device went away; the port is closed already
  kIdentityRead,       // `record`: the valid identity record just read
  kNoIdentityRecord,   // the identity read came back empty or invalid
  kDbVersionRead,      // `text`: the DB version reply, up to its zero byte
  kFileRefused,        // `text`: a file the `upload` needs, `file`: what is wrong with it
  kWrongFamily,        // `number`: the carried image's family, which the device is not of
  kImageRefused,       // `image`: the carried image fails its own checks
  kPayloadPrepared,    // `total`: the payload is ready, its header goes out next
  kChunkSent,          // `index`, `count` bytes of it; `done` of `total` bytes so far
  kChecksumError,      // the device refused an upload's checksum; the exchange has ended
  kProgramming,        // the device accepted the firmware and programs its flash
  kUpgradeFinished,    // the device has programmed its new firmware
  kDumpStarted,        // the dump command went out
  kDumpBlock,          // `done` of `total` bytes of the flash received so far
  kTestPreparing,      // `test`: about to begin (the GPS test: before it opens its port)
  kTestStarted,        // `test`: its command went out (the GPS test: its port is open)
  kTestOver,           // `test`: the device's completion token arrived
  kButtonReported,     // `index` 0..2: the device reported the button pressed
  kButtonMissing,      // `index` 0..2: the button test ended without it
  kTestPassed,         // `test`: the device reported the test passed
  kTestFailed,         // `test`: the device reported the test failed
  kGpsTextRead,        // `text`; `misplaced` when a '$' did not start a line; `lost` when the
                       // device went away meanwhile
  kAutoRunStarted,     // the firmware check passed: the chosen tests follow
};

struct Event {
  explicit Event(EventKind what) : kind(what) {}

  EventKind kind;
  FactoryTest test = FactoryTest::kLed;
  int number = 0;  // a COM number
  int index = 0;   // a chunk or a button
  int count = 0;
  int64_t done = 0;
  int64_t total = 0;
  std::string text;
  const IdentityRecord* record = nullptr;
  bool misplaced = false;
  UploadKind upload = kUploadVoice;
  FileProblem file = FileProblem::kMissing;
  ImageProblem image = ImageProblem::kChecksum;
  bool lost = false;
};

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void OnEvent(const Event& event) = 0;
};

// Tells the installed observer, if there is one.
void Notify(const Event& event);
inline void Notify(EventKind kind) {
  Notify(Event{kind});
}

// Installs `observer` (null: nobody listens) for as long as the scope lives, and puts back
// the one before it afterwards.
class ObserverScope {
 public:
  explicit ObserverScope(Observer* observer);
  ~ObserverScope();
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;

 private:
  Observer* previous_;
};

}  // namespace kr
