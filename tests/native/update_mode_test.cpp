// Command frames, the update-mode exchange and the wait for the completion token.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/handlers/controls.h"
#include "app/handlers/lost_device_text.h"
#include "device_fixture.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"
#include "serial/port.h"

namespace kr {
namespace {

using std::chrono::milliseconds;
using testing::Hex;
using testing::WireToken;

// The update controls, and the one control entering update mode disables.
constexpr int kEnabledByUpdateMode[] = {1014, 1017, 1019, 1020, 1021, 1016,
                                        1022, 1023, 1032, 1035, 1034, 1038};

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Serial and payload state are reset first so a port handle or payload left by an earlier test
    // cannot leak into this one; TearDown resets again for the same reason.
    ResetSerialState();
    ResetPayloadBuffer();
    // Dialog calls land in the recording host, so tests can check messages and control states;
    // TearDown installs nullptr so no later test records into this destroyed member.
    platform::InstallDialogHost(&dialog);
    // The pty is linked into the COM folder before the port is opened at the device baud rate; the
    // ASSERT ends SetUp, and so the test, if opening fails.
    coms.Link(1, line.SlavePath());
    ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  }
  void TearDown() override {
    ResetSerialState();
    platform::InstallDialogHost(nullptr);
  }
  std::string Written() {
    // The 20 ms pause gives written bytes time to cross the pty before they are read, so the read
    // does not come back short.
    std::this_thread::sleep_for(milliseconds(20));
    return line.ReadWritten();
  }

  testing::ComFolder coms;
  testing::PtyLine line;
  platform::RecordingDialogHost dialog;
  DialogScreenScope screen;  // what the core tells shows on the dialog
};

TEST_F(LineTest, EachSenderWritesItsSevenByteFrame) {
  // Each header sender ends its frame with payloadChecksum, so fixing it at 0x3C makes that last
  // byte known; identity and test frames end in zero instead.
  payloadChecksum = 0x3C;
  struct Case {
    int (*send)();
    const char* bytes;
  };
  // Traced: SendFirmwareHeader(65536) gives 5d b2, then 65536 = 0x010000 as three little-endian
  // bytes 00 00 01, a zero, and the checksum 3c; 0x000F4240 likewise becomes 40 42 0f.
  const Case cases[] = {
      {[] { return SendFirmwareHeader(65536); }, "5d b2 00 00 01 00 3c"},
      {[] { return SendVoiceHeader(0x000F4240); }, "55 aa 40 42 0f 00 3c"},
      {[] { return SendGpsHeader(3); }, "58 ad 03 00 00 00 3c"},
      {[] { return SendWriteIdentity(72); }, "5c b1 48 00 00 00 00"},
      {SendReadIdentity, "5b b0 00 00 00 00 00"},
      {SendDumpFlash, "5e b3 00 00 00 00 00"},
      {SendLedTest, "78 56 00 00 00 00 00"},
      {SendAllWaveTest, "79 57 00 00 00 00 00"},
      {SendOneWaveTest, "82 5a 00 00 00 00 00"},
      {SendButtonTest, "80 58 00 00 00 00 00"},
      {SendAdTest, "81 59 00 00 00 00 00"},
      {SendVibrationTest, "83 5b 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    // Each sender returns the count of bytes it wrote, seven for every frame here.
    EXPECT_EQ(c.send(), 7);
    // Written() drains the line, so each case compares only its own frame.
    EXPECT_EQ(Hex(Written()), c.bytes);
  }
}

TEST_F(LineTest, SendExitWritesTheElevenByteToken) {
  SendExit();
  EXPECT_EQ(Written(), WireToken(token::kExit));
  // Pinning the size at 11 bytes keeps the comparison above meaningful if the token's wire form
  // changes.
  EXPECT_EQ(WireToken(token::kExit).size(), 11u);
}

TEST_F(LineTest, WaitUpdateOverReadsPastOtherRepliesToTheCompletionToken) {
  // The thread plays the device: an unrelated reply, then a partial token, then the completion
  // token, spaced out so the wait must keep reading across several arrivals.
  std::thread device([this] {
    std::this_thread::sleep_for(milliseconds(30));
    line.Write(WireToken(token::kButton1Ok));
    std::this_thread::sleep_for(milliseconds(80));
    line.Write("QV Update Ove");  // a near miss: compared as a whole, it does not count
    std::this_thread::sleep_for(milliseconds(80));
    line.Write(WireToken(token::kUpdateOver));
  });
  // True only once the whole completion token has come; the earlier replies must not end the wait.
  EXPECT_TRUE(WaitUpdateOver());
  device.join();
  // The completion token is still held in the io buffer after the wait returns.
  EXPECT_TRUE(IoBufferHolds(token::kUpdateOver));
  EXPECT_TRUE(dialog.messages.empty());
}

TEST_F(LineTest, AnUnpluggedDeviceEndsTheWaitWithTheConnectionLostMessage) {
  std::thread device([this] {
    std::this_thread::sleep_for(milliseconds(300));  // the wait is under way by now
    line.HangUp();
  });
  // The hang-up makes the wait return false instead of waiting on.
  EXPECT_FALSE(WaitUpdateOver());
  device.join();
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(dialog.messages[0].text, kConnectionLostText);
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  // The lost connection also closes the port, leaving portHandle empty.
  EXPECT_FALSE(portHandle);
}

// Adds nothing to DeviceTest; it only groups the update-mode tests under their own name.
class UpdateMode : public testing::DeviceTest {};

TEST_F(UpdateMode, TheRightAnswerEnablesTheUpdateControlsAndShowsTheVersionLine) {
  StartDevice();
  dialog.enabled[control::kAllWaveTest] = true;  // left as it was
  EXPECT_TRUE(EnterUpdateMode());
  EXPECT_TRUE(dialog.messages.empty());
  // Entering update mode turns the auto-open control off while enabling each id in
  // kEnabledByUpdateMode.
  EXPECT_FALSE(dialog.Enabled(control::kAutoOpen));
  for (int id : kEnabledByUpdateMode) EXPECT_TRUE(dialog.Enabled(id)) << id;
  EXPECT_TRUE(dialog.Enabled(control::kAllWaveTest));
  // Each of these ids must end disabled after entering update mode.
  for (int id : {1, 1005, 1006, 1013, 1042, 1043, 1044, 1049})
    EXPECT_FALSE(dialog.Enabled(id)) << id;
  EXPECT_EQ(dialog.Text(control::kStatusLine),
            "New Firmware Version : V2.2    , Only For Kestrune ");
  EXPECT_TRUE(portHandle);
  // What the device received must be the enter token alone, whose size is pinned at 18 bytes
  // below.
  EXPECT_EQ(Received(18), WireToken(token::kEnter));
  EXPECT_EQ(WireToken(token::kEnter).size(), 18u);
}

TEST_F(UpdateMode, AWrongOrMissingAnswerIsReportedThenTheExitTokenSentAndThePortClosed) {
  // Each answer is a simulator option giving a different bad reply; every one must lead to the
  // same failure.
  for (const char* answer : {"nozero", "half", "none", "wrong"}) {
    SCOPED_TRACE(answer);
    StartDevice({"--answer", answer});
    // Clearing first leaves only messages raised by EnterUpdateMode in the record.
    dialog.messages.clear();
    // Set enabled so the final check shows the failure leaves auto-open usable.
    dialog.enabled[control::kAutoOpen] = true;
    std::string receivedAtMessage;
    bool openAtMessage = false;
    // Runs while the message is shown, capturing what the device had received and whether the port
    // was open then; this fixes the order as message, then exit token, then close.
    dialog.onMessage = [&](const platform::RecordedMessage&) {
      receivedAtMessage = Received();
      openAtMessage = bool(portHandle);
    };
    EXPECT_FALSE(EnterUpdateMode());
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0].text, "Device can not into update mode");
    EXPECT_EQ(dialog.messages[0].caption, "Info");
    EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kNone);
    EXPECT_EQ(receivedAtMessage, WireToken(token::kEnter)) << "no exit token before the message";
    EXPECT_TRUE(openAtMessage);
    EXPECT_FALSE(portHandle);
    // After the message the exit token follows: 18 + 11 = 29 bytes in all.
    EXPECT_EQ(Received(29), WireToken(token::kEnter) + WireToken(token::kExit));
    EXPECT_TRUE(dialog.Enabled(control::kAutoOpen));
    dialog.onMessage = nullptr;
    // Stopping the simulator ends this case so the next StartDevice begins fresh.
    sim.Stop();
  }
}

// StartDevice is never called here, so no port is open.
TEST_F(UpdateMode, OnAClosedPortItFailsAtOnceThroughTheOrdinaryPath) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(EnterUpdateMode());
  // Under 100 ms shows no answer is waited for on a closed port.
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100));
  // The same message as a wrong answer gives.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Device can not into update mode"});
}

}  // namespace
}  // namespace kr
