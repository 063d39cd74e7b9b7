// A device that hangs up in any phase of any exchange, against kr-sim --hangup-at: the
// exchange ends at once with the one message its phase calls for, the port is closed, nothing
// claims success, and the next device on the same port connects as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/handlers/connect_handler.h"
#include "app/handlers/controls.h"
#include "app/handlers/dump_handler.h"
#include "app/handlers/identity_handlers.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/test_handlers.h"
#include "app/handlers/test_log.h"
#include "app/handlers/upload_handlers.h"
#include "device_fixture.h"
#include "identity/identity_exchange.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kLost = kConnectionLostText;
const char kNoDevice[] = "Can not get KR device com port ";
const char kNoUpdateMode[] = "Device can not into update mode";
const char kFinish[] = "F/W Upgrade Finish, Please Remove USB Cable";

// What "Auto Open COM Port" does once its scan has found the port: update mode, then the
// identity read.
void ConnectOnFoundPort() {
  if (EnterUpdateMode()) ReadIdentity();
}

// Texts that tell the operator something worked.
const char* const kSuccessTexts[] = {
    "Programming Firmware, Please wait ...",
    "Wave files update successful",
    "GPS Sample data files update successful",
    "Dump into ' Dump.Bin ' successfull",
    "GPS Test over ..... ",
};

// Where the exchange under test starts from.
enum class Start {
  kIdle,       // no port open: the action finds the device itself
  kOpen,       // the device's port open, as a function that enters update mode expects it
  kConnected,  // after "Auto Open COM Port": port open, update mode, identity shown
};

struct LostCase {
  const char* name;
  const char* phase;  // kr-sim --hangup-at
  std::vector<std::string> options;
  Start start;
  void (*action)();
  std::vector<std::string> messages;  // every message box the action shows, in order
  milliseconds limit;                 // from the hang-up to the action's return
  const char* status = nullptr;       // the status line at the end, where it tells something
};

void PrintTo(const LostCase& c, std::ostream* out) {
  *out << c.name;
}

class LostDevice : public testing::DeviceTest, public ::testing::WithParamInterface<LostCase> {
 protected:
  // Whether any descriptor of this process still refers to `path`.
  static bool ProcessHolds(const std::string& path) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
    }
    return false;
  }

  void Prepare(const LostCase& c) {
    std::vector<std::string> args = {"--hangup-at", c.phase};
    args.insert(args.end(), c.options.begin(), c.options.end());
    dialog.comSelection = kDevicePort - 1;
    StartDevice(args, c.start == Start::kOpen);
    if (c.start == Start::kConnected) {
      ASSERT_TRUE(ConnectByScan()) << "the connection must stand before the hang-up";
    }
    dialog.messages.clear();
    dialog.textHistory.clear();
  }

  // Runs the action while watching kr-sim's report for its hang-up; how long the action
  // went on after it.
  milliseconds RunAndTime(void (*action)()) {
    std::atomic<bool> done{false};
    Clock::time_point hungUp{};
    std::thread watch([&] {
      while (!done) {
        if (!sim.WaitForReport("hangup", milliseconds(20)).empty()) {
          hungUp = Clock::now();
          return;
        }
      }
    });
    action();
    const Clock::time_point returned = Clock::now();
    done = true;
    watch.join();
    if (hungUp == Clock::time_point{}) hungUp = Clock::now();  // seen only after the return
    return std::chrono::duration_cast<milliseconds>(returned - hungUp);
  }
};

const LostCase kCases[] = {
    // The scan simply does not find the device.
    {"Scan", "scan", {}, Start::kIdle, OnAutoOpenComPort, {kNoDevice}, milliseconds(1000)},
    // No update-mode answer: the ordinary failure to enter update mode.
    {"UpdateModeAnswer",
     "answer",
     {},
     Start::kIdle,
     OnAutoOpenComPort,
     {kNoUpdateMode},
     milliseconds(1000)},
    // The record's read comes back empty ("Non Device info "), then the wait is lost.
    {"IdentityRead",
     "identity-read",
     {},
     Start::kOpen,
     ConnectOnFoundPort,
     {kLost},
     milliseconds(1000),
     "Non Device info "},
    {"IdentityWrite",
     "identity-write",
     {},
     Start::kOpen,
     WriteIdentity,
     {kLost},
     milliseconds(1000)},
    {"UploadHeader",
     "upload-header",
     {},
     Start::kConnected,
     OnFirmwareUpgrade,
     {kLost},
     milliseconds(1000)},
    {"UploadChunks",
     "upload-chunks",
     {},
     Start::kConnected,
     OnFirmwareUpgrade,
     {kLost},
     milliseconds(1000)},
    {"UploadVerdict",
     "upload-verdict",
     {},
     Start::kConnected,
     OnWriteGpsSample,
     {kLost},
     milliseconds(1000)},
    // The exchange is over and the port closed before the programming wait, and the device
    // has accepted the image: nothing of the loss reaches the program.
    {"ProgrammingWait",
     "programming",
     {},
     Start::kConnected,
     OnFirmwareUpgrade,
     {kFinish},
     milliseconds(7000)},
    {"DumpStart", "dump-start", {}, Start::kOpen, OnDumpFlash, {kLost}, milliseconds(1000)},
    {"DumpMiddle", "dump-middle", {}, Start::kOpen, OnDumpFlash, {kLost}, milliseconds(1000)},
    {"DumpEnd", "dump-end", {}, Start::kOpen, OnDumpFlash, {kLost}, milliseconds(1000)},
    {"LedTestWait", "self-test", {}, Start::kOpen, OnLedTest, {kLost}, milliseconds(1000)},
    {"AllWaveTestWait", "self-test", {}, Start::kOpen, OnAllWaveTest, {kLost}, milliseconds(1000)},
    {"OneWaveTestWait", "self-test", {}, Start::kOpen, OnOneWaveTest, {kLost}, milliseconds(1000)},
    {"ButtonTestWait", "self-test", {}, Start::kOpen, OnButtonTest, {kLost}, milliseconds(1000)},
    {"AdTestWait", "self-test", {}, Start::kOpen, OnAdTest, {kLost}, milliseconds(1000)},
    {"VibrationTestWait",
     "self-test",
     {},
     Start::kOpen,
     OnVibrationTest,
     {kLost},
     milliseconds(1000)},
    {"GpsReads",
     "gps",
     {"--no-banner", "--gps-chunk", "$GPGGA,1\\r\\n"},
     Start::kIdle,
     OnGpsTest,
     {kLost},
     milliseconds(1000),
     "GPS Test ..... "},
    // The automatic run's own identity step: the run ends there, without judging the
    // firmware version (found by fuzzing: "'FW_Ver Error" used to follow the loss).
    {"AutoRunIdentityRead",
     "identity-read",
     {},
     Start::kOpen,
     OnAutoTest,
     {kLost},
     milliseconds(1000)},
    // Between the automatic run's identity step and its first test.
    {"BetweenAutoRunSteps",
     "between-steps",
     {},
     Start::kConnected,
     OnAutoTest,
     {kLost},
     milliseconds(1000)},
};

TEST_P(LostDevice, EndsAtOnceWithItsOneMessageAndLeavesThePortFree) {
  const LostCase& c = GetParam();
  work.Write("GPS.txt", "abc");
  ASSERT_NO_FATAL_FAILURE(Prepare(c));
  const std::string slave = sim.SlavePath();
  dialog.texts[control::kCountry] = "0";
  dialog.texts[control::kFwVersion] = "1.4";
  dialog.texts[control::kHwVersion] = "0.1";
  dialog.texts[control::kDateCode] = "20";
  dialog.texts[control::kSerialNumber] = "101";
  dialog.texts[control::kDistributor] = "Quellmarsh Tech. Co.";
  dialog.texts[control::kModel] = "HX-RT400 Ver001";
  dialog.checked[control::kSelectLed] = true;
  dialog.checked[control::kSelectAd] = true;
  exitStatuses.clear();
  ResetTestLog();

  const milliseconds after = RunAndTime(c.action);
  EXPECT_EQ(sim.WaitExit(milliseconds(2000)), 3) << "kr-sim did not hang up";
  EXPECT_EQ(sim.WaitForReport("hangup", milliseconds(0)).rfind("hangup at=", 0), 0u);
  EXPECT_LE(after.count(), c.limit.count());

  EXPECT_EQ(MessageTexts(), c.messages);
  if (c.status) {
    EXPECT_EQ(dialog.Text(control::kStatusLine), c.status);
  }
  for (const auto& message : dialog.messages) {
    if (message.text != kLost) continue;
    EXPECT_EQ(message.caption, "Info");
    EXPECT_EQ(message.owner, platform::MessageOwner::kNone);
  }
  EXPECT_FALSE(portHandle);
  EXPECT_FALSE(ProcessHolds(slave)) << "the port is still held";
  if (c.messages != std::vector<std::string>{kFinish}) {
    EXPECT_TRUE(exitStatuses.empty());
    for (const auto& [id, texts] : dialog.textHistory)
      for (const std::string& text : texts)
        for (const char* success : kSuccessTexts) EXPECT_NE(text, success) << id;
    EXPECT_EQ(testLog.find("Test Over"), std::string::npos);
  } else {
    EXPECT_EQ(exitStatuses, std::vector<int>{1});
  }

  // The next device on the same port connects as if nothing had happened.
  sim.Stop();
  StartDevice({}, false);
  EXPECT_TRUE(ConnectByScan());
  EXPECT_EQ(detectedPort, kDevicePort);
  ResetSerialState();
}

INSTANTIATE_TEST_SUITE_P(Phases, LostDevice, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kr
