// The port operations and the scan through the Win32 backend, against kr-sim linked as Wine
// COM ports. Wine is slower than a native line: the timing windows allow for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "answer_times.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/selected_port.h"
#include "app/win32_dialog_host.h"
#include "platform/recording/recording_dialog_host.h"
#include "protocol/link_lost.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "serial/port.h"
#include "wine_sim.h"

namespace kr::test {
namespace {

using Clock = std::chrono::steady_clock;

// Wine's serial layer ends reads later than the time-outs ask for; never earlier by more
// than a clock tick.
constexpr long kLateAllowanceMs = 120;
constexpr long kEarlyAllowanceMs = 10;

const std::string kBanner = token::kDeviceBanner;
const std::vector<std::string> kSilent = {"--no-banner"};
// Plain text of another kind of device, sent every 60 ms.
const std::vector<std::string> kChatty = {"--no-banner", "--gps-chunk",
                                          "$GPGGA,123519,4807.038,N,01131.000,E\\r\\n",
                                          "--gps-interval", "60"};

struct TimedRead {
  int count;
  long ms;
  std::string bytes;
};

// What a read must give: a byte count, the bytes (`pattern` repeated), and a time window.
struct ReadExpectation {
  int fewest, most;
  std::string pattern;
  long earliestMs, latestMs;
};

// This machine stalls a process for 50 to 100 ms now and then (a plain 20 ms sleep loop shows
// it too). A stalled sender leaves a real gap on the line, which rightly ends a read early;
// a stalled reader ends late. So a timed read may take a few attempts and must meet its
// expectation in one of them.
constexpr int kAttempts = 3;

class Win32Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHost_ = &platform::Dialog();
    platform::InstallDialogHost(&dialog);
    ResetSerialState();
    ASSERT_TRUE(scratch.Created());
    ASSERT_TRUE(HideOtherPorts(scratch));
  }
  void TearDown() override {
    ResetSerialState();
    platform::InstallDialogHost(previousHost_);
  }

  static void Start(WineSim& sim, int comNumber, const std::vector<std::string>& args) {
    ASSERT_TRUE(sim.Start(comNumber, args)) << "COM" << comNumber << ": " << sim.StartError();
  }

  // One ReadPort: what it gave and how long it took.
  static TimedRead Read(int count) {
    uint8_t buffer[256] = {};
    const auto start = Clock::now();
    const int got = ReadPort(buffer, count);
    const long ms = long(std::chrono::duration_cast<Milliseconds>(Clock::now() - start).count());
    return {got, ms, std::string(reinterpret_cast<char*>(buffer), size_t(got > 0 ? got : 0))};
  }

  // Reads `count` bytes until a read meets `expected`, at most kAttempts times; reports every
  // attempt when none does.
  static void HoldsInOneAttempt(int count, const ReadExpectation& expected) {
    std::string attempts;
    for (int i = 0; i < kAttempts; ++i) {
      const TimedRead read = Read(count);
      std::string bytes;
      while (!expected.pattern.empty() && bytes.size() < size_t(read.count))
        bytes += expected.pattern;
      bytes.resize(size_t(read.count));
      if (read.count >= expected.fewest && read.count <= expected.most && read.bytes == bytes &&
          read.ms >= expected.earliestMs && read.ms <= expected.latestMs) {
        return;
      }
      attempts += "\n  " + std::to_string(read.count) + " bytes \"" + read.bytes + "\" in " +
                  std::to_string(read.ms) + " ms";
    }
    ADD_FAILURE() << "a read of " << count << " bytes should give " << expected.fewest << " to "
                  << expected.most << " bytes in " << expected.earliestMs << " to "
                  << expected.latestMs << " ms; it gave" << attempts;
  }

  TempFolder scratch{"kr-serial-test"};
  platform::RecordingDialogHost dialog;

 private:
  platform::DialogHost* previousHost_ = nullptr;
};

TEST_F(Win32Serial, AQuietLineEndsTheReadAfterTenMillisecondsPerByteAndFifty) {
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(Start(device, 3, kSilent));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  for (int count : {10, 32}) {
    const long total = 10 * count + 50;
    HoldsInOneAttempt(count, {0, 0, "", total - kEarlyAllowanceMs, total + kLateAllowanceMs});
    EXPECT_FALSE(PortLost()) << "a time-out is not a failure";
  }
}

TEST_F(Win32Serial, BytesTricklingInEndTheReadAtTheTotalTimeOut) {
  // One byte every 20 ms: never a gap of 50 ms, and fewer bytes than asked by the limit.
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(
      Start(device, 3, {"--no-banner", "--gps-chunk", "x", "--gps-interval", "20"}));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  // 150 ms hold about 7 bytes, 370 ms about 18.
  HoldsInOneAttempt(10, {4, 9, "x", 150 - kEarlyAllowanceMs, 150 + kLateAllowanceMs});
  HoldsInOneAttempt(32, {12, 31, "x", 370 - kEarlyAllowanceMs, 370 + kLateAllowanceMs});
}

TEST_F(Win32Serial, BytesTricklingInEndTheReadOnceTheCountIsIn) {
  // One byte every 10 ms: 3 bytes are in within 30 ms, 6 within 60, well before the limits
  // of 80 and 110 ms.
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(
      Start(device, 3, {"--no-banner", "--gps-chunk", "x", "--gps-interval", "10"}));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  HoldsInOneAttempt(3, {3, 3, "x", 0, 80 + kLateAllowanceMs});
  HoldsInOneAttempt(6, {6, 6, "x", 0, 110 + kLateAllowanceMs});
}

TEST_F(Win32Serial, AGapOverFiftyMillisecondsAfterTheFirstByteEndsTheReadEarly) {
  // "abc" in one write every 150 ms. A read that begins as one ends sees the next 100 ms
  // later; the gap after it ends the read with those 3 bytes at about 150 ms, long before
  // the 370 ms limit, at which two writes (6 bytes) would be in.
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(
      Start(device, 3, {"--no-banner", "--gps-chunk", "abc", "--gps-interval", "150"}));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  EXPECT_EQ(Read(32).bytes, "abc");  // ends as one write has arrived
  for (int i = 0; i < 2; ++i) {
    HoldsInOneAttempt(32, {3, 3, "abc", 150 - kEarlyAllowanceMs, 150 + kLateAllowanceMs});
  }
}

TEST_F(Win32Serial, TheScanFindsTheDeviceOnCom3AmongOtherPortsAndLeavesItOpen) {
  WineSim chatty, silent, device;
  ASSERT_NO_FATAL_FAILURE(Start(chatty, 1, kChatty));
  ASSERT_NO_FATAL_FAILURE(Start(silent, 2, kSilent));
  ASSERT_NO_FATAL_FAILURE(Start(device, 3, {}));

  EXPECT_TRUE(FindDevicePort(kDeviceBaudRate, token::kDeviceBanner));
  EXPECT_EQ(detectedPort, 3);
  ASSERT_TRUE(portHandle);

  // The ports before it were opened, read and closed again; the device's stays open and
  // keeps delivering its banner.
  for (WineSim* other : {&chatty, &silent}) {
    EXPECT_FALSE(other->WaitForReport("close", Milliseconds(3000)).empty())
        << "COM" << other->ComNumber();
    EXPECT_EQ(other->Reports("open").size(), 1u) << "COM" << other->ComNumber();
  }
  EXPECT_EQ(device.Reports("open").size(), 1u);
  EXPECT_TRUE(device.Reports("close").empty());
  EXPECT_NE(Read(32).bytes.find(kBanner), std::string::npos);
  EXPECT_TRUE(device.Reports("close").empty());

  ClosePort();
  EXPECT_FALSE(device.WaitForReport("close", Milliseconds(3000)).empty());
}

TEST_F(Win32Serial, WithoutTheDeviceTheScanEndsWithNothingOpenAndDetectedPortZero) {
  WineSim chatty, silent;
  ASSERT_NO_FATAL_FAILURE(Start(chatty, 4, kChatty));
  ASSERT_NO_FATAL_FAILURE(Start(silent, 7, kSilent));
  detectedPort = 5;

  const auto start = Clock::now();
  EXPECT_FALSE(FindDevicePort(kDeviceBaudRate, token::kDeviceBanner));
  ::testing::Test::RecordProperty(
      "scan_ms", int(std::chrono::duration_cast<Milliseconds>(Clock::now() - start).count()));
  EXPECT_EQ(detectedPort, 0);
  EXPECT_FALSE(portHandle);
  for (WineSim* other : {&chatty, &silent}) {
    EXPECT_FALSE(other->WaitForReport("close", Milliseconds(3000)).empty())
        << "COM" << other->ComNumber();
    EXPECT_EQ(other->Reports("open").size(), 1u) << "COM" << other->ComNumber();
  }
}

TEST_F(Win32Serial, OpenSelectedPortReportsTheNumberItCouldNotOpen) {
  struct Case {
    int selection;
    const char* text;
  };
  const Case cases[] = {{1, "Can not Open COM2"}, {98, "Can not Open COM99"}};
  for (const Case& c : cases) {
    dialog.messages.clear();
    dialog.comSelection = c.selection;
    EXPECT_FALSE(OpenSelectedPort()) << c.text;
    ASSERT_EQ(dialog.messages.size(), 1u) << c.text;
    EXPECT_EQ(dialog.messages[0].text, c.text);
    EXPECT_FALSE(dialog.messages[0].hasCaption) << c.text;
    EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kNone) << c.text;
    EXPECT_FALSE(portHandle) << c.text;
  }
}

TEST_F(Win32Serial, OpenSelectedPortOpensTheListIndexPlusOne) {
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(Start(device, 3, kSilent));
  dialog.comSelection = 2;
  EXPECT_TRUE(OpenSelectedPort());
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_FALSE(device.WaitForReport("open", Milliseconds(3000)).empty());
}

TEST_F(Win32Serial, WritePortWithCountZeroWritesNothingAndOnAClosedPortReturnsAtOnce) {
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(Start(device, 3, kSilent));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(WritePort(bytes, 0), 0);
  EXPECT_EQ(WritePort(bytes, -1), 0);
  EXPECT_EQ(WritePort(bytes, 5), 5);
  EXPECT_TRUE(WaitUntil([&] { return device.ReceivedBytes().size() >= 5; }, Milliseconds(3000)));
  EXPECT_EQ(device.ReceivedBytes(), "abcde");

  ClosePort();
  const auto start = Clock::now();
  EXPECT_EQ(WritePort(bytes, 5), 0);
  // A write that waited for its time-out would take 10 x 5 + 50 ms.
  EXPECT_LT(Clock::now() - start, Milliseconds(50));
  EXPECT_FALSE(device.WaitForReport("close", Milliseconds(3000)).empty());
  EXPECT_EQ(device.ReceivedBytes(), "abcde");
}

// The program's reads last up to 1.3 s; meanwhile the thread's windows must paint and answer
// what other programs send them, as the window system expects of them within 5 s and an
// operator within a blink.
TEST_F(Win32Serial, AQuietReadStillAnswersWhatOtherThreadsSendToTheWindow) {
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(Start(device, 3, kSilent));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  platform::InstallDialogHost(&Win32DialogHost());
  HWND window =
      ::CreateWindowW(L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  AnswerTimes times;
  {
    Asker asker([&] {
      DWORD_PTR ignored = 0;
      times.Send(window, WM_NULL, 0, 0, &ignored);
    });
    for (int count : {15, 64, 128, 64, 128}) EXPECT_EQ(Read(count).count, 0) << count;
  }
  ::DestroyWindow(window);
  platform::InstallDialogHost(&dialog);
  std::printf("Answers during quiet reads: %s\n", times.Figures().c_str());
  EXPECT_TRUE(times.WithinBound()) << times.Figures();
}

TEST_F(Win32Serial, ADeviceGoneDuringAWaitEndsItWithTheLostMessage) {
  WineSim device;
  ASSERT_NO_FATAL_FAILURE(Start(device, 3, kSilent));
  ASSERT_TRUE(OpenComNumber(3, kDeviceBaudRate));
  ASSERT_TRUE(device.Stop());  // the cable pulled: the line's other end is gone
  const auto start = Clock::now();
  EXPECT_FALSE(WaitUpdateOver());
  EXPECT_LT(Clock::now() - start, Milliseconds(3000));
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(dialog.messages[0].text, kConnectionLostText);
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  EXPECT_FALSE(portHandle);
}

}  // namespace
}  // namespace kr::test
