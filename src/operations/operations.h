// One function per thing an operator can do with the device, with typed inputs and a typed
// result. Progress goes to the caller's observer as events, never as texts. The front ends
// (the dialog, the command line, the station) are adapters on these functions.
//
// Every operation works on the one port of the process (a process holds one device). Connect
// leaves the port open and the device in update mode; the upgrade, the uploads, the identity
// functions and the dump use that connection and end it; the self-tests and the automatic run
// bring the device into update mode themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "identity/identity_exchange.h"
#include "identity/identity_record.h"
#include "operations/outcome.h"
#include "protocol/deadline.h"
#include "protocol/events.h"

namespace kr::ops {

// Where an operation reports and how long it may take.
struct Call {
  Observer* observer = nullptr;  // none: nobody listens
  Deadline deadline;             // none: as long as the device takes
};

// The port to use: the scan (COM0..COM256) or one COM number.
struct PortChoice {
  bool scan = true;
  int comNumber = 0;
};

// What the device holds, as its identity exchange answered.
struct DeviceIdentity {
  bool valid = false;  // a valid record arrived
  IdentityRecord record;
  std::string dbVersion;  // the DB version reply up to its zero byte; empty when none came
};

// --- connection ---

struct ConnectResult : Result {
  int comNumber = 0;  // where the device is
  DeviceIdentity identity;
};
// Finds the device, brings it into update mode and reads its identity; the port stays open and
// the device in update mode. A device that holds no valid record is still connected
// (`identity.valid` false).
ConnectResult Connect(PortChoice port, const Call& call = {});

struct LocateResult : Result {
  int comNumber = 0;
};
// Finds the device's port and leaves it open, without entering update mode (what the tests
// need before they run). Tells a port that does not exist or is in use apart from one without
// the device.
LocateResult Locate(PortChoice port, const Call& call = {});

// Opens COM0..COM256 one after another and lists those whose first read holds the banner;
// each is closed again.
std::vector<int> ScanForDevices(const Call& call = {});

// Ends any exchange left open and closes the port (the command line when it is done).
void EndConnection();

// --- the carried firmware ---

// Makes the carried image plain, once, at start.
void UnpackCarriedImage();
// Its packed version byte (major in bits 7-3, minor in bits 2-0).
uint8_t CarriedFirmwareVersion();
// Its device-family byte.
uint8_t CarriedImageFamily();

// --- identity ---

struct IdentityResult : Result {
  DeviceIdentity identity;  // what the device holds afterwards
};
// On the open connection: update mode, the record and DB version read, the exchange ended.
IdentityResult ReadIdentity(const Call& call = {});

// Gives the record to write once the device is in update mode; a refusal stops the write and
// leaves the exchange open, as a dialog field the operator can correct.
using RecordSource = kr::RecordSource;
// On the open connection: update mode, the record from `source` written, read back, ended.
IdentityResult WriteIdentity(const RecordSource& source, const Call& call = {});
// The same with a record value; kNotKept when the read-back is not that record.
IdentityResult WriteIdentity(const IdentityRecord& record, const Call& call = {});

// --- payloads ---

// The carried firmware: family check against the last identity read, the image's own checks,
// the upload and the programming wait. kDone: the device has its new firmware.
Result UpgradeFirmware(const Call& call = {});
// The 46 voice prompts from `folder` (empty: the working directory).
Result UploadVoice(const std::string& folder, const Call& call = {});
// The GPS sample file `file`.
Result UploadGpsSamples(const std::string& file, const Call& call = {});

// Where the flash dump goes.
class DumpSink {
 public:
  virtual ~DumpSink() = default;
  virtual bool Open() = 0;
  virtual bool Write(const uint8_t* bytes, size_t count) = 0;
  // False when what was written did not all arrive.
  virtual bool Close() = 0;
  // Names the sink in a result (a file's name).
  virtual std::string Name() const = 0;
};
// A file, opened "wb".
class FileDumpSink final : public DumpSink {
 public:
  explicit FileDumpSink(std::string fileName) : fileName_(std::move(fileName)) {}
  ~FileDumpSink() override;
  bool Open() override;
  bool Write(const uint8_t* bytes, size_t count) override;
  bool Close() override;
  std::string Name() const override { return fileName_; }

 private:
  std::string fileName_;
  std::FILE* file_ = nullptr;
};

struct DumpResult : Result {
  int64_t bytesReceived = 0;
  int blocksReceived = 0;  // reads that returned bytes
  int shortBlocks = 0;     // of those, reads of fewer than 64 bytes (padded with zeros)
};
// On the open connection: the whole flash into `sink`, in 65,536 blocks of 64 bytes.
// kShortDump when fewer bytes than the whole flash arrived or a block came short; under a
// deadline also when the device went silent before the end (it is not waited for further).
DumpResult DumpFlash(DumpSink& sink, const Call& call = {});

// --- factory tests ---

enum class TestVerdict { kPassed, kFailed, kNone };

struct TestResult : Result {
  TestVerdict verdict = TestVerdict::kNone;  // kNone: the test has no verdict, or none came
  bool buttons[3] = {false, false, false};   // the button test: which buttons reported
};
// One self-test on the open port (led, all-wave, one-wave, buttons, ad, vibration).
TestResult RunSelfTest(FactoryTest test, const Call& call = {});

struct GpsTestResult : Result {
  std::string text;              // what the device sent, up to a zero byte in each read
  bool misplacedDollar = false;  // a '$' that did not start a line
};
// Opens COM `comNumber` (closing any port first) and reads the device's plain GPS text.
// kTestFailed when none came or a '$' stood inside a line.
GpsTestResult RunGpsTest(int comNumber, const Call& call = {});

// Whether a test is ticked for the automatic run; asked as the run reaches it.
using TestSelection = std::function<bool(FactoryTest test)>;

struct AutoRunResult : Result {
  std::vector<FactoryTest> failed;  // the tests that reported a failure, in run order
};
// Checks the device's firmware, then runs the ticked tests in their fixed order: LED, one
// wave, GPS, AD, vibration, buttons. A port that is needed and not open is opened: the one
// the scan found, else COM `listComNumber`. kTestFailed when a test failed (the run still
// went to its end).
AutoRunResult RunAutoTest(const TestSelection& selected, int listComNumber, const Call& call = {});

}  // namespace kr::ops
