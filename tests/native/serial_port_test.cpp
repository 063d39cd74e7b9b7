// The port operations and the scan, over real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/handlers/dialog_screen.h"
#include "app/handlers/selected_port.h"
#include "platform/recording/recording_dialog_host.h"
#include "protocol/tokens.h"
#include "pty_line.h"
#include "serial/port.h"

namespace kr {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using testing::ComFolder;
using testing::PtyLine;

class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSerialState();
    platform::InstallDialogHost(&dialog);
  }
  void TearDown() override {
    ResetSerialState();
    platform::InstallDialogHost(nullptr);
  }

  // Runs one ReadPort and says how many bytes it gave and how long it took.
  struct TimedRead {
    int count;
    long ms;
  };
  TimedRead Read(int count) {
    uint8_t buffer[256];
    const auto start = Clock::now();
    const int got = ReadPort(buffer, count);
    return {got, long(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count())};
  }

  ComFolder coms;
  PtyLine line;
  platform::RecordingDialogHost dialog;
  DialogScreenScope screen;  // what the core tells shows on the dialog
};

TEST_F(SerialPort, AQuietLineTimesOutAfterTenMillisecondsPerByteAndFifty) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  for (int count : {10, 32}) {
    const long expected = 10 * count + 50;
    const TimedRead read = Read(count);
    EXPECT_EQ(read.count, 0);
    EXPECT_GE(read.ms, expected - 5) << count;
    EXPECT_LE(read.ms, expected + 80) << count;
    EXPECT_FALSE(PortLost()) << "a time-out is not a failure";
  }
}

TEST_F(SerialPort, BytesTricklingInEndTheReadAtTheCountOrTheTotalTimeOut) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));

  // Four bytes 20 ms apart arrive well within 4 x 10 + 50 ms: the read ends with them.
  line.Trickle("abcd", milliseconds(20));
  TimedRead read = Read(4);
  EXPECT_EQ(read.count, 4);
  EXPECT_LE(read.ms, 85);
  line.Stop();

  // A steady trickle never leaves a 50 ms gap: the total time-out (150 ms) ends the read.
  line.Trickle(std::string(40, 'x'), milliseconds(20));
  read = Read(10);
  EXPECT_GE(read.count, 5);
  EXPECT_LT(read.count, 10);
  EXPECT_GE(read.ms, 145);
  EXPECT_LE(read.ms, 230);
}

TEST_F(SerialPort, AGapOverFiftyMillisecondsAfterTheFirstByteEndsTheReadEarly) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  std::thread writer([this] {
    std::this_thread::sleep_for(milliseconds(30));
    line.Write("abc");
    std::this_thread::sleep_for(milliseconds(150));
    line.Write("def");
  });
  const TimedRead read = Read(32);  // 370 ms total
  writer.join();
  EXPECT_EQ(read.count, 3);
  EXPECT_GE(read.ms, 75);
  EXPECT_LE(read.ms, 160);
}

TEST_F(SerialPort, AFailedPortReturnsAtOnceAndIsToldApartFromATimeOut) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  line.HangUp();
  const TimedRead read = Read(32);
  EXPECT_EQ(read.count, 0);
  EXPECT_LT(read.ms, 50);
  EXPECT_TRUE(PortLost());

  ClosePort();
  const TimedRead closed = Read(32);
  EXPECT_EQ(closed.count, 0);
  EXPECT_LT(closed.ms, 5);
  EXPECT_TRUE(PortLost());
}

TEST_F(SerialPort, BytesThatArrivedBeforeAHangUpAreDeliveredFirst) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  std::thread device([this] {
    line.Write("last bytes");
    std::this_thread::sleep_for(milliseconds(20));  // within the interval time-out
    line.HangUp();
  });
  uint8_t buffer[64];
  const int got = ReadPort(buffer, 64);
  device.join();
  EXPECT_EQ(std::string(buffer, buffer + got), "last bytes");
  EXPECT_FALSE(PortLost());
  EXPECT_EQ(ReadPort(buffer, 64), 0);
  EXPECT_TRUE(PortLost());
}

TEST_F(SerialPort, WritePortWritesEveryByteOrNothingAndNeverBlocks) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(WritePort(bytes, 0), 0);
  EXPECT_EQ(WritePort(bytes, -3), 0);
  EXPECT_EQ(line.ReadWritten(), "");
  EXPECT_EQ(WritePort(bytes, 5), 5);
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(line.ReadWritten(), std::string("\1\2\3\4\5"));

  ClosePort();
  const auto start = Clock::now();
  EXPECT_EQ(WritePort(bytes, 5), 0);
  EXPECT_LT(Clock::now() - start, milliseconds(5));
}

// A device that stopped reading: the line filled from the port's side until it takes no
// more, through a descriptor of its own that stays open while the test runs. The kernel
// moves bytes between the pty's buffers a moment after a write, which can make room again:
// the line counts as full once it has taken nothing for a while.
class FullLine {
 public:
  explicit FullLine(const std::string& slavePath)
      : fd_(::open(slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK)) {
    const char block[1024] = {};
    for (bool tookMore = true; fd_ >= 0 && tookMore;) {
      tookMore = false;
      while (::write(fd_, block, sizeof block) > 0) tookMore = true;
      std::this_thread::sleep_for(milliseconds(100));
    }
  }
  ~FullLine() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Full() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A write that its time-out ends with nothing written is tried again; only three such
// time-outs in a row make the line count as stuck. Every attempt gives the window a turn,
// which counts them.
TEST_F(SerialPort, AWriteHeldBackForAMomentGoesOutAndOneHeldForGoodGivesUp) {
  struct Case {
    const char* name;
    bool otherEndReads;  // after 1.2 s: longer than one write time-out, shorter than three
    int written;
    bool lost;
  };
  const Case kCases[] = {
      {"held back for a moment", true, 64, false},
      {"held back for good", false, 0, true},
  };
  int comNumber = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyLine held;
    coms.Link(++comNumber, held.SlavePath());
    FullLine full(held.SlavePath());
    ASSERT_TRUE(full.Full());
    ASSERT_TRUE(OpenPort(comNumber - 1, kDeviceBaudRate));
    std::string read;
    std::thread reader([&] {
      if (!c.otherEndReads) return;
      std::this_thread::sleep_for(milliseconds(1200));
      read = held.ReadWritten();
      std::this_thread::sleep_for(milliseconds(100));
      read += held.ReadWritten();
    });
    const std::string chunk(64, '\x5A');
    const long turnsBefore = dialog.keepAliveCalls;
    EXPECT_EQ(WritePort(reinterpret_cast<const uint8_t*>(chunk.data()), 64), c.written);
    const long attempts = dialog.keepAliveCalls - turnsBefore;
    reader.join();
    EXPECT_EQ(PortLost(), c.lost);
    if (c.lost) {
      EXPECT_EQ(attempts, 3);
    } else {
      EXPECT_GE(attempts, 2) << "the first attempt should have timed out";
      ASSERT_GE(read.size(), chunk.size());
      EXPECT_EQ(read.substr(read.size() - chunk.size()), chunk);
    }
    ClosePort();
  }
}

TEST_F(SerialPort, OpenSelectedPortOpensTheListIndexPlusOne) {
  coms.Link(2, line.SlavePath());
  dialog.comSelection = 1;  // COM02, the initial selection
  EXPECT_TRUE(OpenSelectedPort());
  EXPECT_TRUE(line.SlaveHeld());
  EXPECT_TRUE(dialog.messages.empty());
}

TEST_F(SerialPort, OpenSelectedPortReportsTheNumberItCouldNotOpen) {
  dialog.comSelection = 1;
  EXPECT_FALSE(OpenSelectedPort());
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(dialog.messages[0].text, "Can not Open COM2");
  EXPECT_FALSE(dialog.messages[0].hasCaption);
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kNone);
  EXPECT_FALSE(portHandle);
}

TEST_F(SerialPort, OpeningAPortFlushesBytesThatWaitedThere) {
  coms.Link(1, line.SlavePath());
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  line.Write("stale");
  std::this_thread::sleep_for(milliseconds(10));
  ClosePort();
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  EXPECT_EQ(Read(8).count, 0);
}

class PortScan : public SerialPort {};

const std::string kBanner = token::kDeviceBanner;

TEST_F(PortScan, FindsTheDeviceOnCom3AmongSilentAndChattyPorts) {
  PtyLine silent, chatty;
  coms.Link(1, silent.SlavePath());
  coms.Link(2, chatty.SlavePath());
  coms.Link(3, line.SlavePath());
  coms.Link(4, silent.SlavePath());  // never reached: the scan stops at the device
  chatty.Repeat("$GPGGA,other text on this line\r\n", milliseconds(60));
  line.Repeat(kBanner, milliseconds(100));

  EXPECT_TRUE(FindDevicePort(kDeviceBaudRate, token::kDeviceBanner));
  EXPECT_EQ(detectedPort, 3);
  EXPECT_TRUE(portHandle);
  EXPECT_TRUE(line.SlaveHeld());
  EXPECT_FALSE(silent.SlaveHeld());
  EXPECT_FALSE(chatty.SlaveHeld());
}

TEST_F(PortScan, JudgesTheBannerByWhereItFallsInTheOneRead) {
  struct Case {
    std::string sent;  // one write, repeated
    bool found;
  };
  const Case cases[] = {
      {kBanner, true},
      {"\x01" + kBanner, true},                 // a byte before it
      {kBanner.substr(0, 30) + "\r\n", false},  // not the banner
      {std::string(20, 'z') + kBanner, false},  // cut by the end of the 32-byte read
      {std::string(1, '\0') + kBanner, false},  // the text search stops at a zero byte
  };
  for (const Case& c : cases) {
    PtyLine device;
    ComFolder folder;
    folder.Link(5, device.SlavePath());
    device.Repeat(c.sent, milliseconds(100));
    EXPECT_EQ(FindDevicePort(kDeviceBaudRate, token::kDeviceBanner), c.found) << c.sent;
    EXPECT_EQ(detectedPort, c.found ? 5 : 0) << c.sent;
    EXPECT_EQ(bool(portHandle), c.found) << c.sent;
    EXPECT_EQ(device.SlaveHeld(), c.found) << c.sent;
    ResetSerialState();
  }
}

TEST_F(PortScan, NoDeviceLeavesNothingOpenAndDetectedPortZero) {
  coms.Link(1, line.SlavePath());
  detectedPort = 9;
  EXPECT_FALSE(FindDevicePort(kDeviceBaudRate, token::kDeviceBanner));
  EXPECT_EQ(detectedPort, 0);
  EXPECT_FALSE(portHandle);
  EXPECT_FALSE(line.SlaveHeld());
}

}  // namespace
}  // namespace kr
