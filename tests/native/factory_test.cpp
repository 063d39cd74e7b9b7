// The device self-tests, the GPS text test and the automatic test run, against kr-sim.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/handlers/connect_handler.h"
#include "app/handlers/controls.h"
#include "app/handlers/test_handlers.h"
#include "app/handlers/test_log.h"
#include "device_fixture.h"
#include "identity/identity_exchange.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr {
namespace {

using testing::Frame;
using testing::Hex;
using testing::kEnterOnWire;
using testing::kExitOnWire;
using testing::WireToken;

// Statuses is every text the status line was given, in order, so tests can check both the prompt
// and the final verdict.
class SelfTest : public testing::DeviceTest {
 protected:
  std::vector<std::string> Statuses() { return dialog.textHistory[control::kStatusLine]; }
};

// For each set of pressed buttons, checks the final status and that only the missing buttons plus
// CRLF are appended to the earlier log. The log control must mirror testLog and the port must end
// closed. The wire must carry the enter token, the frame 0x80 0x58 and then the exit token.
TEST_F(SelfTest, ButtonTestReportsEachButtonAsItArrivesAndLogsTheMissingOnes) {
  struct Case {
    const char* buttons;
    std::string finalStatus;
    std::string log;
  };
  const Case cases[] = {
      {"2", "Button2 OK   ,Button1 -- Error   Button3 -- Error   ",
       "Button1 -- Error   Button3 -- Error   \r\n"},
      {"1,2,3", "Button1 OK   ,Button2 OK   ,Button3 OK   ", "\r\n"},
      {"3,1", "Button3 OK   Button1 OK   ,Button2 -- Error   ", "Button2 -- Error   \r\n"},
      {"", "Button1 -- Error   Button2 -- Error   Button3 -- Error   ",
       "Button1 -- Error   Button2 -- Error   Button3 -- Error   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    StartDevice({"--buttons", c.buttons});
    ResetTestLog();
    // A log that is not empty before the test shows the result is appended, not written over.
    testLog = "before|";
    dialog.textHistory.clear();
    OnButtonTest();
    // Index 0 is the version line from entering update mode, so the button prompt is at index 1.
    ASSERT_GE(Statuses().size(), 2u);  // after the version line of entering update mode
    EXPECT_EQ(Statuses()[1], "Please Press Button ..... ");
    EXPECT_EQ(Statuses().back(), c.finalStatus);
    EXPECT_EQ(testLog, "before|" + c.log);
    EXPECT_EQ(dialog.Text(control::kTestLog), testLog);
    EXPECT_FALSE(portHandle);
    const std::string expected = kEnterOnWire + Frame(0x80, 0x58) + kExitOnWire;
    EXPECT_EQ(Received(expected.size()), expected);
    sim.Stop();
  }
}

// Each AD or vibration verdict ("ok", "error", or none at all) sets the status; only an error is
// logged, and with no verdict the status stops after the dots.
TEST_F(SelfTest, AdAndVibrationTestsReportTheirVerdict) {
  struct Case {
    void (*run)();
    const char* option;
    const char* verdict;
    std::string status;
    std::string log;
    std::string frame;
  };
  const Case cases[] = {
      {OnAdTest, "--ad", "ok", "AD Test ..... AD OK   ", "", Frame(0x81, 0x59)},
      {OnAdTest, "--ad", "error", "AD Test ..... AD Error   ", "AD Test ..... AD Error   \r\n",
       Frame(0x81, 0x59)},
      {OnAdTest, "--ad", "none", "AD Test ..... ", "", Frame(0x81, 0x59)},
      {OnVibrationTest, "--vibration", "ok", "Vibration Test ..... Vibration OK   ", "",
       Frame(0x83, 0x5b)},
      {OnVibrationTest, "--vibration", "error", "Vibration Test ..... Vibration Error   ",
       "Vibration Test ..... Vibration Error   \r\n", Frame(0x83, 0x5b)},
      {OnVibrationTest, "--vibration", "none", "Vibration Test ..... ", "", Frame(0x83, 0x5b)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.verdict);
    StartDevice({c.option, c.verdict});
    ResetTestLog();
    // The control's text is removed first, so an empty expected log is checked against what this
    // run wrote and not against a leftover.
    dialog.texts.erase(control::kTestLog);
    c.run();
    EXPECT_EQ(dialog.Text(control::kStatusLine), c.status);
    EXPECT_EQ(testLog, c.log);
    EXPECT_EQ(dialog.Text(control::kTestLog), c.log);
    const std::string expected = kEnterOnWire + c.frame + kExitOnWire;
    EXPECT_EQ(Received(expected.size()), expected);
    sim.Stop();
  }
}

// The scripted device answers the enter token and waits for the 7-byte test frame, then sends a
// button token 80 ms before the AD verdict; the status must still show AD OK, with nothing logged.
TEST_F(SelfTest, AButtonTokenDuringAnAdTestIsDropped) {
  // A scripted device: answers the enter token, then sends a button verdict before its AD
  // verdict.
  testing::PtyLine device;
  coms.Link(1, device.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  // The script reads until the whole enter token has arrived before it answers, then until the
  // frame's 7 bytes have followed.
  std::thread script([&] {
    std::string received;
    while (received.size() < kEnterOnWire.size()) received += device.ReadWritten();
    device.Write(WireToken(token::kUpdateModeAnswer));
    while (received.size() < kEnterOnWire.size() + 7) received += device.ReadWritten();
    device.Write(WireToken(token::kButton1Ok));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    device.Write(WireToken(token::kAdOk));
  });
  OnAdTest();
  script.join();
  EXPECT_EQ(dialog.Text(control::kStatusLine), "AD Test ..... AD OK   ");
  EXPECT_EQ(testLog, "");
}

// The LED, all-wave and one-wave tests only show texts: a prompt, plus an "over" text for the two
// wave tests, with the test's frame sent between the enter and exit tokens.
TEST_F(SelfTest, WaitingTestsShowTheirTexts) {
  struct Case {
    void (*run)();
    std::string frame;
    std::vector<std::string> statuses;
  };
  const Case cases[] = {
      {OnLedTest, Frame(0x78, 0x56), {"Please check  LED ....."}},
      {OnAllWaveTest, Frame(0x79, 0x57), {" Test all wave .....", " Test all wave over....."}},
      {OnOneWaveTest, Frame(0x82, 0x5a), {" Test one wave .....", " Test one wave over....."}},
  };
  for (const Case& c : cases) {
    StartDevice();
    dialog.textHistory.clear();
    c.run();
    // The version line from entering update mode comes first.
    std::vector<std::string> statuses = Statuses();
    // Drops the version line, so only the test's own texts are compared.
    statuses.erase(statuses.begin());
    EXPECT_EQ(statuses, c.statuses);
    const std::string expected = kEnterOnWire + c.frame + kExitOnWire;
    EXPECT_EQ(Received(expected.size()), expected);
    EXPECT_FALSE(portHandle);
    sim.Stop();
  }
}

// With no update-mode answer, every self-test shows one message and logs nothing; only the enter
// and exit tokens go out, with no frame between them.
TEST_F(SelfTest, NoTestCommandGoesOutWhenTheDeviceWillNotEnterUpdateMode) {
  for (void (*run)() :
       {OnLedTest, OnAllWaveTest, OnOneWaveTest, OnButtonTest, OnAdTest, OnVibrationTest}) {
    StartDevice({"--answer", "none"});
    dialog.messages.clear();
    run();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Device can not into update mode"});
    EXPECT_EQ(Received(kEnterOnWire.size() + kExitOnWire.size()), kEnterOnWire + kExitOnWire);
    EXPECT_EQ(testLog, "");
    sim.Stop();
  }
}

// comSelection is a zero-based index into the COM list, so 2 selects COM3.
class GpsTest : public testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dialog.comSelection = kDevicePort - 1;  // COM03 in the list
  }
};

// Each case checks where a "$" stands. A "$" in mid-line or after a lone carriage return logs a
// single "GPS Error", however many there are. A "$" that opens a line or is the first byte of a
// read logs nothing.
TEST_F(GpsTest, JudgesWhereEachDollarSignStands) {
  struct Case {
    std::vector<std::string> chunks;
    bool error;
    const char* interval;  // between chunks, in ms
  };
  const Case cases[] = {
      {{"$GPGGA,1\\r\\n$GPRMC,2\\r\\n", "$GPGSV,3\\r\\n"}, false, "100"},
      {{"$GPGGA,1$x$y\\r\\n"}, true, "100"},         // several in mid-line: still one error
      {{"$GPGGA,1\\r$GPRMC,2\\r\\n"}, true, "100"},  // after a carriage return alone
      // First byte of a read: not judged. The chunks stay far enough apart that a loaded
      // machine does not take both in one read.
      {{"GPGGA,1", "$GPRMC,2\\r\\n"}, false, "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunks[0]);
    std::vector<std::string> args = {"--no-banner", "--gps-interval", c.interval};
    for (const std::string& chunk : c.chunks) {
      args.push_back("--gps-chunk");
      args.push_back(chunk);
    }
    // With open false the GPS test opens the port itself, and update mode is never entered.
    StartDevice(args, false);
    ResetTestLog();
    testLog = "earlier ";
    OnGpsTest();
    EXPECT_NE(dialog.Text(control::kGpsText).find("GPGGA,1"), std::string::npos);
    // No zero byte may reach the GPS text control.
    EXPECT_EQ(dialog.Text(control::kGpsText).find('\0'), std::string::npos);
    const std::string verdict = c.error ? "GPS Error\r\n" : "";
    EXPECT_EQ(testLog, "earlier " + verdict);
    EXPECT_EQ(dialog.Text(control::kStatusLine), "GPS Test over ..... " + verdict);
    EXPECT_EQ(dialog.Text(control::kGpsActivity), "");
    // The activity text shows " Testing ..." first and ends empty.
    EXPECT_EQ(dialog.textHistory[control::kGpsActivity].front(), " Testing .............");
    EXPECT_FALSE(portHandle);
    // Received() with no count waits briefly and expects no byte at all.
    EXPECT_EQ(Received(), "") << "no exit token: the device was never in update mode";
    sim.Stop();
  }
}

// With no GPS data the old text is cleared and "GPS Error" is logged, but the status ends after
// the dots without a verdict.
TEST_F(GpsTest, NoDataAtAllIsAnError) {
  StartDevice({"--no-banner"}, false);
  dialog.texts[control::kGpsText] = "old text";
  OnGpsTest();
  EXPECT_EQ(dialog.Text(control::kGpsText), "");
  EXPECT_EQ(testLog, "GPS Error\r\n");
  EXPECT_EQ(dialog.Text(control::kTestLog), "GPS Error\r\n");
  EXPECT_EQ(dialog.Text(control::kStatusLine), "GPS Test over ..... ");
}

// Index 7 selects COM8, where nothing is linked: one message names it and the GPS text is still
// cleared, but the status line keeps its text and nothing is logged.
TEST_F(GpsTest, APortThatWillNotOpenIsReportedAndNothingElseChanges) {
  dialog.comSelection = 7;
  dialog.texts[control::kGpsText] = "old text";
  dialog.texts[control::kStatusLine] = "Please choose COM and open COM port";
  OnGpsTest();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not Open COM8"});
  EXPECT_EQ(dialog.Text(control::kGpsText), "");
  EXPECT_EQ(dialog.Text(control::kStatusLine), "Please choose COM and open COM port");
  EXPECT_EQ(testLog, "");
}

// Tick sets checkboxes in the recording dialog; TestsRun is kr-sim's report lines that start with
// "test ".
class AutoTest : public testing::DeviceTest {
 protected:
  void Tick(std::initializer_list<int> ids) {
    for (int id : ids) dialog.checked[id] = true;
  }
  std::vector<std::string> TestsRun() const { return Reports("test "); }
};

// Though they are ticked in another order, the tests run as LED, one-wave, AD, button; the stale
// log is replaced by "\r\nTest Over" and the port ends closed.
TEST_F(AutoTest, RunsTheTickedTestsInTheirFixedOrderReopeningThePortForEach) {
  StartDevice({}, false);
  OnAutoOpenComPort();
  ASSERT_EQ(detectedPort, kDevicePort);
  dialog.comSelection = kDevicePort - 1;
  testLog = "stale";
  Tick({control::kSelectButton, control::kSelectAd, control::kSelectLed, control::kSelectOneWave});
  OnAutoTest();
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(TestsRun(), (std::vector<std::string>{"test led", "test one-wave", "test ad sent=ok",
                                                  "test button sent=1,2,3"}));
  EXPECT_EQ(testLog, "\r\nTest Over");
  EXPECT_EQ(dialog.Text(control::kTestLog), "\r\nTest Over");
  EXPECT_FALSE(portHandle);
}

// With nothing ticked, only the firmware-version frame 0x5b 0xb0 goes out; version "1.4" passes
// and the log becomes "Test Over" with no leading CRLF.
TEST_F(AutoTest, WithNoBoxTickedItOnlyChecksTheFirmwareVersion) {
  StartDevice();
  testLog = "stale";
  OnAutoTest();
  EXPECT_EQ(testLog, "Test Over");
  EXPECT_EQ(fwVersionText, "1.4");
  EXPECT_TRUE(TestsRun().empty());
  const std::string expected = kEnterOnWire + Frame(0x5b, 0xb0) + kExitOnWire;
  EXPECT_EQ(Received(expected.size()), expected);
}

// Version "1.5" shows "'FW_Ver Error" with the caption Info, owned by the dialog, and the run
// stops with the log untouched and no test sent.
TEST_F(AutoTest, AnyOtherFirmwareVersionStopsTheRunBeforeAnyTest) {
  StartDevice({"--fw", "1.5"});
  Tick({control::kSelectLed, control::kSelectButton});
  testLog = "kept";
  OnAutoTest();
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"'FW_Ver Error"});
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kThisDialog);
  EXPECT_EQ(fwVersionText, "1.5");
  EXPECT_EQ(testLog, "kept");
  EXPECT_TRUE(TestsRun().empty());
}

// GPS alone, with no data, puts "GPS Error\r\n" in front of "Test Over".
TEST_F(AutoTest, OnlyGpsTickedWithNoGpsData) {
  StartDevice({"--no-banner"});
  dialog.comSelection = kDevicePort - 1;
  Tick({control::kSelectGps});
  OnAutoTest();
  EXPECT_EQ(testLog, "GPS Error\r\nTest Over");
}

// The all-wave box is ticked along with five others, yet only five tests reach the device and none
// of them is all-wave.
TEST_F(AutoTest, TheAllVoiceTestNeverRuns) {
  StartDevice({"--no-banner"});
  dialog.comSelection = kDevicePort - 1;
  Tick({control::kSelectLed, control::kSelectOneWave, control::kSelectAd, control::kSelectVibration,
        control::kSelectButton, control::kAllWaveTest});
  detectedPort = kDevicePort;  // as after a scan, so the run reopens COM3
  OnAutoTest();
  for (const std::string& line : TestsRun()) EXPECT_NE(line, "test all-wave");
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(TestsRun().size(), 5u);
  EXPECT_EQ(testLog, "\r\nTest Over");
}

}  // namespace
}  // namespace kr
