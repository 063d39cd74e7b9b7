// The operations as the command line and the station use them: typed outcomes and the values
// that go with them, against kr-sim, with a deadline where a device may stop answering.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "operations/operations.h"
#include "platform/serial_device.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

using ops::Outcome;
using std::chrono::milliseconds;

// Every event an operation tells, in order.
class EventLog final : public Observer {
 public:
  // Only the kind of each event is kept, in arrival order, so a test can check both how often a
  // kind came and where it stood, as the upgrade test does with the last two entries.
  void OnEvent(const Event& event) override { kinds.push_back(event.kind); }
  // Scans the whole log each time; for an upgrade that sends 1024 chunks,
  // Count(EventKind::kChunkSent) gives 1024.
  int Count(EventKind kind) const { return int(std::count(kinds.begin(), kinds.end(), kind)); }
  std::vector<EventKind> kinds;
};

// How the device is reached before the operation.
enum class Start {
  kNone,        // nothing open: the operation finds the device itself
  kUpdateMode,  // the port open and the device in update mode, as Connect leaves it
};

// One row of the table below: how kr-sim is started, where the exchange starts from, the call
// itself, and what EndsWithItsOutcome expects of it afterwards.
struct OperationCase {
  const char* name;
  std::vector<std::string> sim;  // kr-sim's options
  Start start;
  // Runs the operation with `call`; returns its result and checks its values.
  std::function<ops::Result(const ops::Call& call)> run;
  Outcome outcome;
  // EndsWithItsOutcome compares this with portHandle == nullptr, so false means the port must
  // still be open on return, as after a successful Connect.
  bool portReleased;  // the port is closed when the operation returns
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const OperationCase& c, std::ostream* out) {
  *out << c.name;
}

// A dump that keeps nothing.
struct NoSink final : ops::DumpSink {
  // Every step succeeds and the data is dropped, so a dump can end only on what the device sends,
  // never on a failing sink.
  bool Open() override { return true; }
  bool Write(const uint8_t*, size_t) override { return true; }
  bool Close() override { return true; }
  std::string Name() const override { return "memory"; }
};

// The static_assert in Operation ties this to the fixture's kDevicePort, so a change on either
// side fails to compile.
constexpr int kPort = 3;  // where the fixture links kr-sim
// A port number with nothing linked to it, so Locate reports kPortMissing.
constexpr int kNoSuchPort = 9;
// Each case gets this as its deadline; EndsWithItsOutcome allows 2000 ms on top, so a case must
// return within 5000 ms.
const auto kDeadline = milliseconds(3000);

const OperationCase kCases[] = {
    {"ConnectReadsTheIdentity",
     {},
     Start::kNone,
     [](const ops::Call& call) {
       ops::ConnectResult result = ops::Connect({false, kPort}, call);
       EXPECT_TRUE(result.identity.valid);
       // These are the values kr-sim reports when it is started without options, as this case
       // starts it.
       EXPECT_EQ(result.identity.record.serialNumber, 100u);
       EXPECT_EQ(result.identity.dbVersion, "DB20261101");
       EXPECT_EQ(result.comNumber, kPort);
       return result;
     },
     Outcome::kDone,
     false},
    {"ConnectToADeviceWithoutRecordStillConnects",
     {"--no-record"},
     Start::kNone,
     [](const ops::Call& call) {
       ops::ConnectResult result = ops::Connect({false, kPort}, call);
       // Without a record the identity is not valid, yet the outcome is still kDone and the port
       // stays open.
       EXPECT_FALSE(result.identity.valid);
       return result;
     },
     Outcome::kDone,
     false},
    {"ANamedPortThatDoesNotExist",
     {},
     Start::kNone,
     [](const ops::Call& call) -> ops::Result {
       ops::LocateResult result = ops::Locate({false, kNoSuchPort}, call);
       // Even when the port does not exist, the result still carries the number that was asked
       // for.
       EXPECT_EQ(result.comNumber, kNoSuchPort);
       return result;
     },
     Outcome::kPortMissing,
     true},
    {"APortThatShowsNoBanner",
     {"--no-banner"},
     Start::kNone,
     [](const ops::Call& call) -> ops::Result {
       return ops::Locate({false, kPort}, call);
     },
     Outcome::kNoDevice,
     true},
    {"AnotherProgramHoldsThePort",
     {},
     Start::kNone,
     [](const ops::Call& call) -> ops::Result {
       // This process's other open file of the port stands in for another program.
       auto other = platform::OpenSerialDevice(kPort);
       // The handle lives until the lambda returns, so the port is held for the whole of Locate.
       EXPECT_TRUE(other);
       return ops::Locate({false, kPort}, call);
     },
     Outcome::kPortInUse,
     true},
    {"NoAnswerToTheEnterToken",
     {"--answer", "none"},
     Start::kNone,
     [](const ops::Call& call) -> ops::Result {
       // kr-sim never answers the enter token, so the outcome is kUpdateModeRefused and the port
       // is closed.
       return ops::Connect({false, kPort}, call);
     },
     Outcome::kUpdateModeRefused,
     true},
    {"TheDeviceRefusesTheChecksum",
     {"--checksum", "error"},
     Start::kUpdateMode,
     [](const ops::Call& call) { return ops::UpgradeFirmware(call); },
     Outcome::kChecksumError,
     true},
    {"NoCompletionTokenEndsAtTheDeadline",
     {"--no-completion"},
     Start::kUpdateMode,
     [](const ops::Call& call) { return ops::UploadGpsSamples("GPS.txt", call); },
     Outcome::kTimedOut,
     true},
    {"AMissingSampleFileIsNamed",
     {},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       // The file is never written by the test, so the result names it and its problem, and the
       // port stays open.
       ops::Result result = ops::UploadGpsSamples("missing.txt", call);
       EXPECT_EQ(result.file, "missing.txt");
       EXPECT_EQ(result.fileProblem, FileProblem::kMissing);
       return result;
     },
     Outcome::kFileError,
     false},
    {"AWrittenRecordReadsBack",
     {},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       // Every field is set to a value other than the defaults used elsewhere, so the read-back
       // below shows the write actually took.
       IdentityRecord record;
       record.country = 7;
       record.fwVersion = 12;
       record.hwVersion = 9;
       record.dateCode = 21;
       record.serialNumber = 4242;
       record.distributorName = "Line 3";
       record.modelName = "HX-RT400 Ver002";
       ops::IdentityResult result = ops::WriteIdentity(record, call);
       EXPECT_EQ(result.identity.record.serialNumber, 4242u);
       EXPECT_EQ(result.identity.record.modelName, "HX-RT400 Ver002");
       return result;
     },
     Outcome::kDone,
     true},
    {"ARefusedFieldNamesItselfAndKeepsTheExchange",
     {},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       ops::IdentityResult result = ops::WriteIdentity(
           [](IdentityRecord& record) {
             // Only the third text, the hardware version "0.9", is refused, with kMinorRange; the
             // exchange is not touched, so the port stays open.
             RecordTexts texts = {"0", "1.4", "0.9", "20", "5", "x", "y"};
             return ParseRecordTexts(texts, record);
           },
           call);
       EXPECT_EQ(result.field, RecordField::kHwVersion);
       EXPECT_EQ(result.fieldProblem, FieldProblem::kMinorRange);
       return result;
     },
     Outcome::kFieldRefused,
     false},
    {"ADumpOfASmallerFlashIsShort",
     {"--flash-size", "6400"},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       NoSink sink;
       // 6400 bytes are 100 full blocks of 64; the completion token then comes as a short 101st
       // block, which puts bytesReceived between 6400 and 6463.
       ops::DumpResult result = ops::DumpFlash(sink, call);
       EXPECT_GE(result.bytesReceived, 6400);
       EXPECT_LT(result.bytesReceived, 6400 + 64);
       EXPECT_EQ(result.blocksReceived, 101);  // the completion token came as a short block
       EXPECT_EQ(result.shortBlocks, 1);
       return result;
     },
     Outcome::kShortDump,
     true},
    {"ADumpOneBlockShortIsShortWithoutWaitingForTheToken",
     {"--flash-size", "4194240"},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       NoSink sink;
       // 4194240 is 64 bytes under 4 MiB: 65535 full blocks, then the token as block 65536, the
       // one short block.
       ops::DumpResult result = ops::DumpFlash(sink, call);
       EXPECT_EQ(result.blocksReceived, 65536);  // the last one: the completion token
       EXPECT_EQ(result.shortBlocks, 1);
       return result;
     },
     Outcome::kShortDump,
     true},
    {"AFailedAdTestNamesIt",
     {"--ad", "error"},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       ops::TestResult result = ops::RunSelfTest(FactoryTest::kAd, call);
       EXPECT_EQ(result.test, FactoryTest::kAd);
       EXPECT_EQ(result.verdict, ops::TestVerdict::kFailed);
       return result;
     },
     Outcome::kTestFailed,
     true},
    {"AMissingButtonFailsTheButtonTest",
     {"--buttons", "1,3"},
     Start::kUpdateMode,
     [](const ops::Call& call) {
       // kr-sim reports buttons 1 and 3 only, so index 1, the second button, is the one missing.
       ops::TestResult result = ops::RunSelfTest(FactoryTest::kButtons, call);
       EXPECT_TRUE(result.buttons[0]);
       EXPECT_FALSE(result.buttons[1]);
       EXPECT_TRUE(result.buttons[2]);
       return result;
     },
     Outcome::kTestFailed,
     true},
    {"AButtonTestNobodyAnswersEndsAtTheDeadline",
     {"--no-completion", "--buttons", ""},
     Start::kUpdateMode,
     [](const ops::Call& call) -> ops::Result {
       // No button and no completion token arrive, so only the deadline can end the test, and the
       // result is kTimedOut.
       return ops::RunSelfTest(FactoryTest::kButtons, call);
     },
     Outcome::kTimedOut,
     true},
    {"TheAutomaticRunNeedsItsFirmware",
     {"--fw", "1.3"},
     Start::kUpdateMode,
     [](const ops::Call& call) -> ops::Result {
       // The selector accepts every test, yet the firmware kr-sim reports, 1.3, ends the run with
       // kOtherFirmware.
       return ops::RunAutoTest([](FactoryTest) { return true; }, kPort, call);
     },
     Outcome::kOtherFirmware,
     true},
};

class Operation : public testing::DeviceTest, public ::testing::WithParamInterface<OperationCase> {
  static_assert(kPort == kDevicePort);
};

TEST_P(Operation, EndsWithItsOutcome) {
  const OperationCase& c = GetParam();
  // Written for the GPS upload cases; missing.txt is never written.
  work.Write("GPS.txt", std::string(200, 'g'));
  // The port is opened up front only where the case starts in update mode; the kNone cases find
  // the device themselves.
  ASSERT_NO_FATAL_FAILURE(StartDevice(c.sim, c.start == Start::kUpdateMode));
  if (c.start == Start::kUpdateMode) {
    screen.reset();
    ASSERT_TRUE(EnterUpdateMode());
  }
  screen.reset();  // the operation's own observer only
  EventLog events;
  const auto started = std::chrono::steady_clock::now();
  // The call carries the event log as observer and a deadline kDeadline from now.
  const ops::Result result = c.run({&events, DeadlineIn(kDeadline)});
  const auto took = std::chrono::steady_clock::now() - started;

  // Compared as ints so a failure prints the outcome as a number.
  EXPECT_EQ(int(result.outcome), int(c.outcome));
  EXPECT_LT(took, kDeadline + milliseconds(2000)) << "the deadline was not kept";
  // The port must be closed exactly where the case says it is released.
  EXPECT_EQ(portHandle == nullptr, c.portReleased);
  EXPECT_TRUE(dialog.messages.empty()) << "an operation shows nothing itself";
  // After a timeout, kr-sim must report an exit within 2000 ms.
  if (c.outcome == Outcome::kTimedOut) {
    // The device is told the exchange is over, so it leaves update mode should it listen.
    EXPECT_FALSE(sim.WaitForReport("exit", milliseconds(2000)).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Operation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                           return std::string(info.param.name);
                         });

class Operations : public testing::DeviceTest {};

// A firmware upgrade tells its way: the payload, every chunk, the programming wait, the end.
TEST_F(Operations, AnUpgradeTellsEveryStepAsAnEvent) {
  ASSERT_NO_FATAL_FAILURE(StartDevice({}, true));
  ASSERT_TRUE(EnterUpdateMode());
  screen.reset();
  EventLog events;
  // Called with an empty deadline, unlike the table's cases.
  EXPECT_TRUE(ops::UpgradeFirmware({&events, {}}).Done());
  EXPECT_EQ(events.Count(EventKind::kPayloadPrepared), 1);
  EXPECT_EQ(events.Count(EventKind::kChunkSent), 1024);
  EXPECT_EQ(events.kinds.back(), EventKind::kUpgradeFinished);
  // The programming wait is the last step before the finish event.
  EXPECT_EQ(events.kinds[events.kinds.size() - 2], EventKind::kProgramming);
  // exitStatuses collects every request to end the process, so an empty list means none was made.
  EXPECT_TRUE(exitStatuses.empty()) << "an operation never ends the process";
}

}  // namespace
}  // namespace kr
