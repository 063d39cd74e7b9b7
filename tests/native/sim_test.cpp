// kr-sim, the simulated detector, driven over its pseudo-terminal the way the utility
// drives a COM port: raw 8N1 at 115200, bytes in, bursts of bytes out.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"

namespace kr {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using testing::SimLaunch;
using testing::SimProcess;

// The device's side of the line, written out byte for byte here rather than taken from the
// utility's sources: a token edited by mistake on one side must fail these tests.
const std::string kBanner = "Quellmarsh Tech. Co. HX-RT410\r\n";  // no zero byte on the line
// Each token carries a terminating zero byte on the line, so its length is given explicitly. Built
// from the literal alone, the string would stop before that zero.
const std::string kEnter("E'M Sqkfvl Kxlatb\0", 18);
const std::string kExit("XW LM-Ljqs\0", 11);
const std::string kAnswer("QV GPS+BT\0", 10);
const std::string kOver("QV Update Over\0", 15);
const std::string kChecksumOk("Checksum    OK\0", 15);
const std::string kChecksumError("Checksum Error\0", 15);
const std::string kButton1Ok("Button1     OK\0", 15);
const std::string kButton2Ok("Button2     OK\0", 15);
const std::string kButton3Ok("Button3     OK\0", 15);
const std::string kAdOk("AD  test    OK\0", 15);
const std::string kAdError("AD  test error\0", 15);
const std::string kVibrationOk("Vibration   OK\0", 15);
const std::string kVibrationError("Vibration   Er\0", 15);

// The two code bytes of each command frame.
struct Code {
  uint8_t first;
  uint8_t second;
};
// The pair that opens each kind of frame. The simulator recognises a frame by these two bytes,
// even after stray bytes.
constexpr Code kVoiceHeader{0x55, 0xAA};
constexpr Code kGpsHeader{0x58, 0xAD};
constexpr Code kFirmwareHeader{0x5D, 0xB2};
constexpr Code kReadIdentity{0x5B, 0xB0};
constexpr Code kWriteIdentity{0x5C, 0xB1};
constexpr Code kDumpFlash{0x5E, 0xB3};
constexpr Code kLedTest{0x78, 0x56};
constexpr Code kAllWaveTest{0x79, 0x57};
constexpr Code kOneWaveTest{0x82, 0x5A};
constexpr Code kButtonTest{0x80, 0x58};
constexpr Code kAdTest{0x81, 0x59};
constexpr Code kVibrationTest{0x83, 0x5B};

// Builds the 7-byte command frame: two code bytes, the 32-bit argument least significant byte
// first, then the trailer. Example: Frame(kVoiceHeader, 3, 0x60) gives 55 aa 03 00 00 00 60. Here
// 0x60 is 0x61 ^ 0x62 ^ 0x63, the XOR of "abc".
std::string Frame(Code code, uint32_t argument, uint8_t trailer = 0) {
  std::string frame{char(code.first), char(code.second)};
  for (int i = 0; i < 4; ++i) frame += char(argument >> (8 * i));
  frame += char(trailer);
  return frame;
}

// Two lower-case hex digits per byte, with one space between pairs when `spaced` is set. Example:
// "\x01XZ" gives "01 58 5a", as the unknown-bytes report line shows. Binary comparisons go through
// this so that a mismatch prints legibly.
std::string Hex(const std::string& bytes, bool spaced) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    if (spaced && !text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// XOR of the first `end` bytes, capped at the string's size; an `end` of 0 or an empty string
// gives 0. The uploads use it for their trailer checksum, and the firmware uses it over only
// 0xFF80 bytes.
uint8_t Xor(const std::string& bytes, size_t end) {
  uint8_t value = 0;
  for (size_t i = 0; i < end && i < bytes.size(); ++i) value ^= uint8_t(bytes[i]);
  return value;
}

// A payload whose every byte counts: no run of one value, and a tail that XORs to non-zero.
std::string Payload(size_t size, unsigned seed) {
  // A linear congruential generator seeded from `seed`; each byte takes bits 16 to 23 of the
  // state. The same size and seed always give the same bytes, which lets the flash file and the
  // expected dump agree.
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = char(state >> 16);
  }
  return bytes;
}

// The slave opened as the utility opens its COM port.
class Port {
 public:
  explicit Port(const std::string& path) {
    // Non-blocking, so reads and writes return EAGAIN instead of hanging. O_NOCTTY keeps the
    // pseudo-terminal from becoming the test's controlling terminal.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios settings{};
    tcgetattr(fd_, &settings);
    // Raw mode turns off echo and line editing, so every byte, zero bytes included, passes through
    // unchanged.
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    tcsetattr(fd_, TCSANOW, &settings);
  }
  ~Port() { Close(); }
  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Writes every byte, waiting up to 50 ms for room whenever the line is full (EAGAIN) or a write
  // takes nothing. Any other error ends the call silently, leaving the rest unsent.
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t count = write(fd_, bytes.data() + done, bytes.size() - done);
      if (count > 0) {
        done += size_t(count);
      } else if (count < 0 && errno != EAGAIN) {
        return;
      } else {
        pollfd entry{fd_, POLLOUT, 0};
        poll(&entry, 1, 50);
      }
    }
  }

  // Everything that arrives within `window`.
  std::string ReadFor(milliseconds window) {
    std::string bytes;
    // Take is called again until the deadline whatever it returns, so the full window always
    // passes.
    const auto deadline = Clock::now() + window;
    while (Clock::now() < deadline) Take(&bytes, Remaining(deadline));
    return bytes;
  }

  // Reads until `count` bytes have arrived or `timeout` has passed.
  std::string ReadCount(size_t count, milliseconds timeout) {
    std::string bytes;
    const auto deadline = Clock::now() + timeout;
    // Stops early when the line goes down; the shorter result then shows how far the transfer got.
    while (bytes.size() < count && Clock::now() < deadline) {
      if (!Take(&bytes, Remaining(deadline))) break;
    }
    return bytes;
  }

  // One burst: waits up to `first` for a byte, then reads until the line is quiet for
  // `quiet`. Tells apart the device's separate writes, which are at least 60 ms apart.
  std::string ReadBurst(milliseconds first, milliseconds quiet = milliseconds(30)) {
    std::string bytes;
    // If nothing arrives within `first`, the result is empty at once. After that, each Take waits
    // up to `quiet`, and the loop ends on the first silent wait or when the line drops. Example:
    // bytes arriving 10 ms apart join one burst, and a 30 ms silence closes it.
    if (!Take(&bytes, int(first.count())) || bytes.empty()) return bytes;
    while (Take(&bytes, int(quiet.count())) && !lastWasQuiet_) {
    }
    return bytes;
  }

  std::vector<std::string> ReadBursts(milliseconds window) {
    std::vector<std::string> bursts;
    const auto deadline = Clock::now() + window;
    while (Clock::now() < deadline) {
      // Each burst may wait for all the time that is left, so the last one can run past `window`
      // by up to one quiet gap. Silent waits add no empty bursts.
      const std::string burst = ReadBurst(milliseconds(Remaining(deadline)));
      if (!burst.empty()) bursts.push_back(burst);
    }
    return bursts;
  }

  // True when the line reports an error or end (the other side hung up).
  bool LineDown() {
    pollfd entry{fd_, POLLIN, 0};
    // Waits up to 200 ms. Hang-up or error flags are enough to report the line down. Otherwise a
    // read of 0 bytes (end of file) or a failure other than EAGAIN counts as down. A byte that
    // does arrive is consumed, and the line counts as up.
    poll(&entry, 1, 200);
    if (entry.revents & (POLLHUP | POLLERR)) return true;
    char byte;
    return read(fd_, &byte, 1) <= 0 && errno != EAGAIN;
  }

 private:
  static int Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because poll treats a negative timeout as waiting forever.
    return left > 0 ? int(left) : 0;
  }

  // Waits up to `timeout_ms` for bytes and appends them. False when the line is down.
  bool Take(std::string* bytes, int timeout_ms) {
    pollfd entry{fd_, POLLIN, 0};
    // A timed-out or failed poll counts as quiet rather than as an error, so Take returns true
    // with nothing appended. ReadBurst checks lastWasQuiet_ to end a burst.
    lastWasQuiet_ = poll(&entry, 1, timeout_ms) <= 0;
    if (lastWasQuiet_) return true;
    char buffer[4096];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count > 0) bytes->append(buffer, size_t(count));
    // A read of 0 is end of file, meaning the other side closed. EAGAIN after a wakeup is not
    // treated as the line going down.
    return count > 0 || (count < 0 && errno == EAGAIN);
  }

  int fd_ = -1;
  // Set by every Take: true when its poll saw no data in time.
  bool lastWasQuiet_ = false;
};

// Fixture that owns one simulator and a Port on its link; the simulator's destructor stops it and
// removes its folder after each test.
class Sim : public ::testing::Test {
 protected:
  void TearDown() override {
    // Only failing tests print the simulator's report, added as one more failure message.
    if (!HasFailure()) return;
    std::string report;
    for (const std::string& line : sim.ReportLines()) report += "  " + line + "\n";
    ADD_FAILURE() << "kr-sim report:\n" << report;
  }

  void Launch(std::vector<std::string> args) {
    // The empty link and binary select the link inside the process's folder and the compiled-in
    // simulator path. ASSERT only returns from this helper, which is why tests call it through
    // LAUNCH.
    ASSERT_TRUE(sim.Start(SimLaunch{std::move(args), "", ""})) << "kr-sim did not start";
    port = std::make_unique<Port>(sim.LinkPath());
    ASSERT_TRUE(port->IsOpen());
  }

  // Reads whole banners up to a quiet line: more than one if this test was slow to read,
  // but never a banner cut or run into other bytes.
  void SkipBanners() {
    // Waits up to 500 ms for the first banner, then takes the whole burst. A burst that is not a
    // whole number of banners fails, because its last slice is short.
    const std::string burst = port->ReadBurst(milliseconds(500));
    ASSERT_FALSE(burst.empty());
    for (size_t at = 0; at < burst.size(); at += kBanner.size()) {
      ASSERT_EQ(burst.substr(at, kBanner.size()), kBanner);
    }
  }

  // Sends the enter token right after a banner (as the scan leaves the line) and checks
  // the answer.
  void EnterUpdateMode(bool banner = true) {
    if (banner) {
      ASSERT_NO_FATAL_FAILURE(SkipBanners());
    }
    port->Write(kEnter);
    // A banner already on its way when the enter token arrived may come first; only whole
    // banners may stand before the answer.
    std::string got = port->ReadCount(kAnswer.size(), milliseconds(500));
    // Example: the first 10 bytes either equal the answer, which ends the loop at once, or begin
    // like a banner. In that case single bytes are added until the text is the answer or reaches
    // 41 bytes (31 + 10). One leading banner is then erased, and what remains must be the answer.
    while (got.size() < kBanner.size() + kAnswer.size() && got.compare(0, 1, kBanner, 0, 1) == 0 &&
           got != kAnswer)
      got += port->ReadCount(1, milliseconds(500));
    if (got.compare(0, kBanner.size(), kBanner) == 0) got.erase(0, kBanner.size());
    ASSERT_EQ(got, kAnswer);
  }

  // Reads a reply that should be exactly `expected`, then checks nothing follows it.
  void ExpectReply(const std::string& expected, milliseconds timeout = milliseconds(3000)) {
    // ReadCount stops at expected.size() bytes, so extra bytes show up only in the 200 ms silence
    // check that follows.
    EXPECT_EQ(Hex(port->ReadCount(expected.size(), timeout), true), Hex(expected, true));
    EXPECT_EQ(port->ReadFor(milliseconds(200)), "") << "bytes after the reply";
  }

  SimProcess sim;
  std::unique_ptr<Port> port;
};

// Starts kr-sim with these options and opens its port; the test ends here if that fails.
#define LAUNCH(...) ASSERT_NO_FATAL_FAILURE(Launch(__VA_ARGS__))

// --- Idle ---------------------------------------------------------------------------------

TEST_F(Sim, IdleItSendsTheBannerAsOneWriteEveryHundredMilliseconds) {
  LAUNCH({});
  // With a 100 ms period, a 450 ms window must hold at least three banners, each arriving as
  // exactly one burst.
  const std::vector<std::string> bursts = port->ReadBursts(milliseconds(450));
  ASSERT_GE(bursts.size(), 3u);
  for (const std::string& burst : bursts) EXPECT_EQ(burst, kBanner);
  EXPECT_EQ(kBanner.size(), 31u);
  // Exact equality: nothing may follow the word on the open line.
  EXPECT_EQ(sim.WaitForReport("open", milliseconds(100)), "open");
}

TEST_F(Sim, UpdateModeSilencesTheBannerUntilTheExitToken) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  // 350 ms without a byte spans more than three banner periods.
  EXPECT_EQ(port->ReadFor(milliseconds(350)), "");
  port->Write(kExit);
  const std::vector<std::string> bursts = port->ReadBursts(milliseconds(350));
  ASSERT_GE(bursts.size(), 2u);
  for (const std::string& burst : bursts) EXPECT_EQ(burst, kBanner);
  EXPECT_EQ(sim.WaitForReport("exit", milliseconds(100)), "exit");
}

TEST_F(Sim, GpsChunksGoOutInTurnEachAsOneWrite) {
  // On the command line each chunk ends in a backslash-letter pair, but the checks expect real CR
  // LF bytes, so the simulator must turn the escapes into control bytes. With an 80 ms interval, a
  // 500 ms window holds at least four chunks, alternating from the first one given.
  LAUNCH({"--no-banner", "--gps-chunk", "$GPGGA,1\\r\\n", "--gps-chunk", "$GPRMC,2\\r\\n",
          "--gps-interval", "80"});
  const std::vector<std::string> bursts = port->ReadBursts(milliseconds(500));
  ASSERT_GE(bursts.size(), 4u);
  for (size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i], i % 2 == 0 ? "$GPGGA,1\r\n" : "$GPRMC,2\r\n") << i;
  }
}

TEST_F(Sim, NothingSentBeforeAPortCloseReachesTheNextOpener) {
  LAUNCH({});
  // About three banners sit unread in the pseudo-terminal when the port is closed. The reopened
  // port must see exactly one fresh banner, so none of the old ones may survive the close.
  std::this_thread::sleep_for(milliseconds(350));  // banners pile up unread
  port->Close();
  ASSERT_FALSE(sim.WaitForReport("close", milliseconds(500)).empty());
  std::this_thread::sleep_for(milliseconds(150));  // the device must stay quiet meanwhile
  port = std::make_unique<Port>(sim.LinkPath());
  EXPECT_EQ(port->ReadBurst(milliseconds(500)), kBanner) << "exactly one fresh banner";
  const std::vector<std::string> report = sim.ReportLines();
  // One open for the launch and one for the reopen.
  EXPECT_EQ(std::count(report.begin(), report.end(), "open"), 2);
}

TEST_F(Sim, TheExitTokenSentJustBeforeClosingStillEndsUpdateMode) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(kExit);
  port->Close();
  // The exit token written just before the close must still be read and acted on. The exit line
  // shows it, and so do the banners that resume on the next open.
  ASSERT_FALSE(sim.WaitForReport("exit", milliseconds(500)).empty());
  port = std::make_unique<Port>(sim.LinkPath());
  EXPECT_EQ(port->ReadBurst(milliseconds(500)), kBanner);
}

// --- The enter token ----------------------------------------------------------------------

TEST_F(Sim, AnswerFaultsShapeTheReplyToTheEnterToken) {
  // One simulator per answer mode. Local process and line objects are used instead of the
  // fixture's, so each mode starts clean. "wrong" takes 10 bytes of a 9-character literal, so it
  // includes the literal's terminating zero.
  const struct {
    const char* fault;
    std::string answer;
  } cases[] = {
      {"ok", kAnswer},          {"none", ""},      {"wrong", std::string("QV Update", 10)},
      {"nozero", "QV GPS+BT!"}, {"half", "QV GP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    SimProcess process;
    ASSERT_TRUE(process.Start(SimLaunch{{"--answer", c.fault, "--no-banner"}, "", ""}));
    Port line(process.LinkPath());
    line.Write(kEnter);
    EXPECT_EQ(line.ReadFor(milliseconds(300)), c.answer);
    // The report names the mode, for example "enter answer=half".
    EXPECT_EQ(process.WaitForReport("enter", milliseconds(100)),
              std::string("enter answer=") + c.fault);
  }
}

TEST_F(Sim, TheEnterTokenInUpdateModeIsAnsweredAgain) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  // No banner is skipped this time, since update mode sends none.
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode(false));
  EXPECT_EQ(port->ReadFor(milliseconds(250)), "") << "still in update mode: no banner";
}

// --- Command frames -----------------------------------------------------------------------

// The record of the default identity: 0, 1.4, 0.1, 20, 100, then the two names.
const std::string kDefaultRecord = std::string("\x00\x0C\x01\x14\x64\x00\x00\x00", 8) +
                                   "Quellmarsh Tech. Co." + std::string(1, '\0') +
                                   std::string(11, '\xFF') + "HX-RT400 Ver001" +
                                   std::string(1, '\0') + std::string(16, '\xFF');
// The database field is 16 bytes: 10 characters then six zero bytes. A 16-character --db-version
// fills the field entirely, as the identity-fields case shows.
const std::string kDefaultDb = std::string("DB20261101") + std::string(6, '\0');

// One frame command: the options to launch with, the bytes written after entering update mode, and
// what must come back.
struct FrameCase {
  const char* name;
  std::vector<std::string> args;
  std::string frame;
  std::string data;    // what the utility sends after the frame
  std::string reply;   // every byte the device sends back, in order
  std::string report;  // a report line the command leaves
};

std::vector<FrameCase> FrameCases() {
  const std::string gps = "$GPRMC,abc\r\n";
  // gpsWrong flips every bit of the right XOR, so it can never match.
  const uint8_t gpsXor = Xor(gps, gps.size());
  const uint8_t gpsWrong = uint8_t(gpsXor ^ 0xFF);
  // The bytes past 0xFF7F (version byte, marker, checksum word) XOR to 0x5A, so a
  // checksum over the whole image differs from the one over 0x0000-0xFF7F.
  std::string firmware = Payload(65536, 3);
  // Trace: with X the XOR of the last 128 bytes, the last byte becomes last ^ X ^ 0x5A. The tail
  // then XORs to X ^ X ^ 0x5A = 0x5A, so `whole` equals checked ^ 0x5A.
  firmware.back() = char(uint8_t(firmware.back()) ^ Xor(firmware.substr(0xFF80), 128) ^ 0x5A);
  const uint8_t checked = Xor(firmware, 0xFF80);
  const uint8_t whole = Xor(firmware, firmware.size());
  const std::string wide = "Distributor name of 32 chars ok!";
  // The fields as the identity-fields options encode them: country 7; fw 12.7 as 12*8+7 = 0x67; hw
  // 31.7 as 31*8+7 = 0xFF; date 0; serial 4294967295 as four 0xFF bytes. Then comes a 32-character
  // distributor with no room for a terminator, and an empty model stored as one zero byte padded
  // with 0xFF to 32 bytes, for 72 bytes in all.
  const std::string customRecord = std::string("\x07\x67\xFF\x00\xFF\xFF\xFF\xFF", 8) + wide +
                                   std::string(1, '\0') + std::string(31, '\xFF');
  // Same size and seed as the file that replaces the FLASH placeholder in
  // RepliesAndReportsAsTheDeviceDoes, so it is the expected start of the dump.
  std::string flashFile = Payload(900, 5);
  return {
      {"led", {}, Frame(kLedTest, 0), "", kOver, "test led"},
      {"all-wave", {}, Frame(kAllWaveTest, 0), "", kOver, "test all-wave"},
      {"one-wave", {}, Frame(kOneWaveTest, 0), "", kOver, "test one-wave"},
      {"buttons-default",
       {},
       Frame(kButtonTest, 0),
       "",
       kButton1Ok + kButton2Ok + kButton3Ok + kOver,
       "test button sent=1,2,3"},
      {"buttons-3-1",
       {"--buttons", "3,1"},
       Frame(kButtonTest, 0),
       "",
       kButton3Ok + kButton1Ok + kOver,
       "test button sent=3,1"},
      {"buttons-none",
       {"--buttons", ""},
       Frame(kButtonTest, 0),
       "",
       kOver,
       "test button sent=none"},
      {"ad-ok", {}, Frame(kAdTest, 0), "", kAdOk + kOver, "test ad sent=ok"},
      {"ad-error",
       {"--ad", "error"},
       Frame(kAdTest, 0),
       "",
       kAdError + kOver,
       "test ad sent=error"},
      {"ad-none", {"--ad", "none"}, Frame(kAdTest, 0), "", kOver, "test ad sent=none"},
      {"vibration-ok",
       {},
       Frame(kVibrationTest, 0),
       "",
       kVibrationOk + kOver,
       "test vibration sent=ok"},
      {"vibration-error",
       {"--vibration", "error"},
       Frame(kVibrationTest, 0),
       "",
       kVibrationError + kOver,
       "test vibration sent=error"},
      {"vibration-none",
       {"--vibration", "none"},
       Frame(kVibrationTest, 0),
       "",
       kOver,
       "test vibration sent=none"},
      {"identity-default",
       {},
       Frame(kReadIdentity, 0),
       "",
       kDefaultRecord + kDefaultDb + kOver,
       "identity-read " + Hex(kDefaultRecord, false)},
      {"identity-fields",
       {"--country", "7", "--fw", "12.7", "--hw", "31.7", "--date", "0", "--serial", "4294967295",
        "--distributor", wide, "--model", "", "--db-version", "DB-0123456789ABC"},
       Frame(kReadIdentity, 0),
       "",
       customRecord + "DB-0123456789ABC" + kOver,
       "identity-read " + Hex(customRecord, false)},
      {"identity-raw",
       {"--record-hex", Hex(customRecord, true)},
       Frame(kReadIdentity, 0),
       "",
       customRecord + kDefaultDb + kOver,
       "identity-read " + Hex(customRecord, false)},
      {"identity-none", {"--no-record"}, Frame(kReadIdentity, 0), "", kOver, "identity-read none"},
      {"voice-upload",
       {},
       Frame(kVoiceHeader, 3, 0x60),
       "abc",
       kChecksumOk + kOver,
       "upload kind=1 size=3 xor=60 trailer=60 verdict=ok"},
      {"gps-upload-bad-checksum",
       {},
       Frame(kGpsHeader, uint32_t(gps.size()), gpsWrong),
       gps,
       kChecksumError + kOver,
       "upload kind=2 size=12 xor=" + Hex(std::string(1, char(gpsXor)), false) +
           " trailer=" + Hex(std::string(1, char(gpsWrong)), false) + " verdict=error"},
      {"firmware-checksum-up-to-ff7f",
       {},
       Frame(kFirmwareHeader, 65536, checked),
       firmware,
       kChecksumOk + kOver,
       "upload kind=3 size=65536 xor=" + Hex(std::string(1, char(checked)), false) + " trailer="},
      {"firmware-checksum-over-all-bytes",
       {},
       Frame(kFirmwareHeader, 65536, whole),
       firmware,
       kChecksumError + kOver,
       "upload kind=3 size=65536 xor=" + Hex(std::string(1, char(checked)), false) + " trailer="},
      {"upload-forced-error-then-ok",
       {"--checksum", "error-then-ok"},
       Frame(kVoiceHeader, 3, 0x60),
       "abc",
       kChecksumError + kChecksumOk + kOver,
       "upload kind=1 size=3 xor=60 trailer=60 verdict=error-then-ok"},
      {"empty-upload",
       {},
       Frame(kVoiceHeader, 0, 0),
       "",
       kChecksumOk + kOver,
       "upload kind=1 size=0 xor=00 trailer=00 verdict=ok"},
      {"dump-file-padded",
       {"--flash", "FLASH", "--flash-size", "1000"},
       Frame(kDumpFlash, 0),
       "",
       flashFile + std::string(100, '\xFF') + kOver,
       "dump blocks=16 bytes=1000"},
  };
}

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

class SimFrame : public Sim, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SimFrame, RepliesAndReportsAsTheDeviceDoes) {
  // Copied because the FLASH placeholder in args is rewritten in place.
  FrameCase c = GetParam();
  // The flash file lives beside the test; its contents are the expected reply's prefix.
  const std::string flashPath = std::string(::testing::TempDir()) + "kr-sim-flash.bin";
  for (std::string& arg : c.args) {
    if (arg == "FLASH") {
      // Rewritten on every run, with the same Payload that FrameCases uses for the expected reply.
      std::ofstream(flashPath, std::ios::binary) << Payload(900, 5);
      arg = flashPath;
    }
  }
  LAUNCH(c.args);
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  // The frame and its data go out in one write, so the simulator must split the stream itself.
  port->Write(c.frame + c.data);
  ExpectReply(c.reply);
  // WaitForReport matches prefixes, so the firmware cases check only up to "trailer=" and leave
  // the rest of their line unchecked.
  EXPECT_FALSE(sim.WaitForReport(c.report, milliseconds(3000)).empty()) << c.report;
  EXPECT_FALSE(sim.WaitForReport("frame " + Hex(c.frame, true), milliseconds(1000)).empty());
  // The log holds only bytes the simulator received: the enter token, the frame and its data, in
  // order, with nothing lost or doubled.
  EXPECT_EQ(Hex(sim.ReceivedBytes(), false), Hex(kEnter + c.frame + c.data, false));
}

INSTANTIATE_TEST_SUITE_P(AllFrames, SimFrame, ::testing::ValuesIn(FrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           // gtest parameter names may contain only letters, digits and
                           // underscores, so hyphens become underscores.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST_F(Sim, TheDefaultFlashDumpsFourMebibytesThatDifferFromBlockToBlock) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(Frame(kDumpFlash, 0));
  // 64 blocks of 65536 bytes. The report's blocks=65536 for 4194304 bytes matches 64-byte blocks,
  // just as 1000 bytes make 16 blocks (15 full and one partial) in dump-file-padded.
  const size_t size = 65536 * 64;
  const std::string dump = port->ReadCount(size + kOver.size(), milliseconds(60000));
  ASSERT_EQ(dump.size(), size + kOver.size());
  EXPECT_EQ(dump.substr(size), kOver);
  // Comparing the first block with the second, and the second with the last, rules out a flash
  // that repeats one pattern.
  EXPECT_NE(dump.substr(0, 64), dump.substr(64, 64));
  EXPECT_NE(dump.substr(64, 64), dump.substr(size - 64, 64));
  EXPECT_EQ(sim.WaitForReport("dump", milliseconds(100)), "dump blocks=65536 bytes=4194304");
}

TEST_F(Sim, AnAcceptedFirmwareBecomesTheRecordsFwVersion) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  std::string firmware = Payload(65536, 3);
  // The version is stored as major*8+minor: 2*8+2 = 18. The report prints this in hex as 12, and
  // it replaces the 0x0C (1.4) of the default record.
  firmware[0xFF81] = char(2 * 8 + 2);  // V2.2 where the image keeps its version byte
  // The trailer is the XOR over 0x0000 to 0xFF7F only.
  port->Write(Frame(kFirmwareHeader, 65536, Xor(firmware, 0xFF80)) + firmware);
  ExpectReply(kChecksumOk + kOver, milliseconds(10000));
  EXPECT_EQ(sim.WaitForReport("firmware", milliseconds(100)), "firmware version=12");
  port->Write(Frame(kReadIdentity, 0));
  std::string record = kDefaultRecord;
  record[1] = char(2 * 8 + 2);
  ExpectReply(record + kDefaultDb + kOver);
}

TEST_F(Sim, RepliesOfASequenceArriveAsSeparateWrites) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(Frame(kButtonTest, 0));
  const std::vector<std::string> bursts = port->ReadBursts(milliseconds(700));
  // Each token is its own device write, so each must form its own burst under ReadBurst's 30 ms
  // quiet gap.
  EXPECT_EQ(bursts, (std::vector<std::string>{kButton1Ok, kButton2Ok, kButton3Ok, kOver}));
  port->Write(Frame(kReadIdentity, 0));
  EXPECT_EQ(port->ReadBursts(milliseconds(500)),
            (std::vector<std::string>{kDefaultRecord, kDefaultDb, kOver}));
}

TEST_F(Sim, AWrittenIdentityIsWhatTheNextReadReturns) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  // 8 header bytes: country 0x2A, fw 1.4, hw 0.2, date 0x15, and serial 12345 least significant
  // byte first. Then a 32-byte distributor, and "Model" terminated and padded with 0xFF to 32
  // bytes.
  const std::string record = std::string("\x2A\x0C\x02\x15\x39\x30\x00\x00", 8) +
                             std::string(32, 'D') + "Model" + std::string(1, '\0') +
                             std::string(26, '\xFF');
  ASSERT_EQ(record.size(), 72u);
  port->Write(Frame(kWriteIdentity, 72) + record);
  ExpectReply(kOver);
  EXPECT_EQ(sim.WaitForReport("identity-write", milliseconds(100)),
            "identity-write " + Hex(record, false));
  port->Write(Frame(kReadIdentity, 0));
  // The written record replaces the default one, but the database field stays as it was.
  ExpectReply(record + kDefaultDb + kOver);
}

TEST_F(Sim, FramesAreFoundByTheirFirstTwoBytesAfterStrayBytes) {
  LAUNCH({});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  // 'X' starts both the exit token and the GPS header; 'X','Z' is neither.
  port->Write(std::string("\x01XZ", 3) + Frame(kLedTest, 0));
  ExpectReply(kOver);
  EXPECT_EQ(sim.WaitForReport("unknown", milliseconds(100)), "unknown n=3 01 58 5a");
  // The trailer and the single data byte are both 'X', so the data's XOR equals the trailer and
  // the verdict is OK. The frame's first byte is 'X' as well, and the parser must not take it for
  // the start of the exit token.
  port->Write(Frame(kGpsHeader, 1, 'X') + "X");
  ExpectReply(kChecksumOk + kOver);
}

// --- Faults -------------------------------------------------------------------------------

TEST_F(Sim, NoCompletionWithholdsOnlyTheCompletionToken) {
  LAUNCH({"--no-completion", "--ad", "error"});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(Frame(kAdTest, 0));
  // 600 ms covers the AD reply plus the time in which the completion token would have followed it.
  EXPECT_EQ(port->ReadFor(milliseconds(600)), kAdError);
  EXPECT_FALSE(sim.WaitForReport("send over suppressed", milliseconds(100)).empty());
}

TEST_F(Sim, SplitTokensArriveInTwoWrites) {
  LAUNCH({"--split-tokens"});
  // The banner check still passes, because the banner itself is never split.
  ASSERT_NO_FATAL_FAILURE(SkipBanners()) << "the banner is not a token";
  // The answer then arrives as its first 5 bytes and the rest, and the completion token as its
  // first 7 and the rest.
  port->Write(kEnter);
  EXPECT_EQ(port->ReadBursts(milliseconds(300)),
            (std::vector<std::string>{kAnswer.substr(0, 5), kAnswer.substr(5)}));
  port->Write(Frame(kLedTest, 0));
  EXPECT_EQ(port->ReadBursts(milliseconds(500)),
            (std::vector<std::string>{kOver.substr(0, 7), kOver.substr(7)}));
}

TEST_F(Sim, GarbageComesAsAWriteOfItsOwnBeforeEveryToken) {
  LAUNCH({"--garbage", "--no-banner"});
  port->Write(kEnter);
  const std::vector<std::string> enter = port->ReadBursts(milliseconds(300));
  // Two bursts: one of junk, then the answer.
  ASSERT_EQ(enter.size(), 2u);
  EXPECT_EQ(enter[1], kAnswer);
  port->Write(Frame(kVoiceHeader, 1, 'a') + "a");
  const std::vector<std::string> reply = port->ReadBursts(milliseconds(600));
  ASSERT_EQ(reply.size(), 4u);
  // The same junk burst comes before every token of the upload reply, the verdict and the
  // completion alike.
  EXPECT_EQ(reply[0], enter[0]);
  EXPECT_EQ(reply[1], kChecksumOk);
  EXPECT_EQ(reply[2], enter[0]);
  EXPECT_EQ(reply[3], kOver);
  EXPECT_EQ(enter[0].find('\0'), std::string::npos) << "junk carries no zero byte";
}

TEST_F(Sim, SplitAtCutsEveryTokenAfterTheChosenByte) {
  LAUNCH({"--split-at", "3", "--no-banner"});
  port->Write(kEnter);
  EXPECT_EQ(port->ReadBursts(milliseconds(300)),
            (std::vector<std::string>{kAnswer.substr(0, 3), kAnswer.substr(3)}));
  port->Write(Frame(kLedTest, 0));
  EXPECT_EQ(port->ReadBursts(milliseconds(500)),
            (std::vector<std::string>{kOver.substr(0, 3), kOver.substr(3)}));
}

TEST_F(Sim, ATokenNoLongerThanTheSplitPointGoesWhole) {
  LAUNCH({"--split-at", "14", "--no-banner"});
  port->Write(kEnter);
  // The 10-byte answer is not longer than the split point, so it goes whole; the 15-byte
  // completion token splits into 14 and 1.
  EXPECT_EQ(port->ReadBursts(milliseconds(300)), std::vector<std::string>{kAnswer});
  port->Write(Frame(kLedTest, 0));
  EXPECT_EQ(port->ReadBursts(milliseconds(500)),
            (std::vector<std::string>{kOver.substr(0, 14), kOver.substr(14)}));
}

TEST_F(Sim, JunkAndStrayBannersComeBetweenRepliesNeverBeforeTheFirst) {
  LAUNCH({"--junk", "01 00 02", "--stray-banner", "--no-banner"});
  port->Write(kEnter);
  EXPECT_EQ(port->ReadBursts(milliseconds(300)), std::vector<std::string>{kAnswer});
  port->Write(Frame(kReadIdentity, 0));
  const std::string junk("\x01\x00\x02", 3);
  const std::vector<std::string> bursts = port->ReadBursts(milliseconds(1200));
  // Nothing comes between the enter answer and the record, the first reply. After the record, and
  // again after the database field, come the junk and then a stray banner, giving seven bursts.
  ASSERT_EQ(bursts.size(), 7u);
  EXPECT_EQ(bursts[0].size(), 72u);  // the record
  EXPECT_EQ(bursts[1], junk);
  EXPECT_EQ(bursts[2], kBanner);
  EXPECT_EQ(bursts[3], std::string("DB20261101\0\0\0\0\0\0", 16));
  EXPECT_EQ(bursts[4], junk);
  EXPECT_EQ(bursts[5], kBanner);
  EXPECT_EQ(bursts[6], kOver);
}

// --hangup-at: what the device has sent when it drops the line, for each named phase.
struct HangUpCase {
  const char* phase;
  std::vector<std::string> options;
  bool enter;            // put the device into update mode first
  std::string send;      // what the utility's side writes then
  std::string received;  // what it reads before the line goes down
  std::string reply;     // written after reading, where the phase waits for it
  const char* report;
};

TEST_F(Sim, HangUpAtDropsTheLineAtTheNamedPhase) {
  // XOR of "0123456789": the ten high nibbles of 3 cancel out and the low nibbles 0 to 9 XOR to 1,
  // so the trailer is 0x01 and the upload is well formed.
  const std::string voice10 = Frame(kVoiceHeader, 10, Xor("0123456789", 10)) + "0123456789";
  const std::string firmware3 = Frame(kFirmwareHeader, 3, Xor("abc", 3)) + "abc";
  // The first 16 bytes the dump cases expect from a 16-byte flash: 00 to 0f.
  const std::string flash("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
  const HangUpCase cases[] = {
      {"scan", {}, false, "", "", "", "hangup at=scan"},
      {"answer", {}, false, kEnter, "", "", "hangup at=answer"},
      {"identity-read", {}, true, Frame(kReadIdentity, 0), "", "", "hangup at=identity-read"},
      {"identity-write", {}, true, Frame(kWriteIdentity, 72), "", "", "hangup at=identity-write"},
      {"upload-header", {}, true, voice10, "", "", "hangup at=upload-header"},
      {"upload-chunks", {}, true, voice10, "", "", "hangup at=upload-chunks received=5"},
      {"upload-verdict", {}, true, voice10, "", "", "hangup at=upload-verdict"},
      {"programming", {}, true, firmware3, kChecksumOk + kOver, kExit, "hangup at=programming"},
      {"dump-start",
       {"--flash-size", "16"},
       true,
       Frame(kDumpFlash, 0),
       "",
       "",
       "hangup at=dump-start"},
      {"dump-middle",
       {"--flash-size", "16"},
       true,
       Frame(kDumpFlash, 0),
       flash.substr(0, 8),
       "",
       "hangup at=dump-middle sent=8"},
      {"dump-end",
       {"--flash-size", "16"},
       true,
       Frame(kDumpFlash, 0),
       flash,
       "",
       "hangup at=dump-end"},
      {"self-test", {}, true, Frame(kAdTest, 0), "", "", "hangup at=self-test"},
      {"gps", {"--gps-chunk", "$GP\\r\\n"}, false, "", "$GP\r\n", "", "hangup at=gps"},
      {"between-steps", {}, true, Frame(kLedTest, 0), kOver, kExit, "hangup at=between-steps"},
  };
  // Each phase relaunches the fixture's simulator. Launch replaces the port, and the reset and
  // Stop at the end of each pass clear the previous run.
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.phase);
    std::vector<std::string> args = {"--hangup-at", c.phase, "--no-banner"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    LAUNCH(args);
    if (c.enter) {
      // With --no-banner there is no banner to skip before the enter token.
      ASSERT_NO_FATAL_FAILURE(EnterUpdateMode(false));
    }
    port->Write(c.send);
    // With no reply to send, everything the device writes before dropping must arrive within 400
    // ms. With a reply, the expected bytes are read first, and the line must stay up until the
    // reply has gone.
    if (c.reply.empty()) {
      EXPECT_EQ(Hex(port->ReadFor(milliseconds(400)), true), Hex(c.received, true));
    } else {
      EXPECT_EQ(Hex(port->ReadCount(c.received.size(), milliseconds(1000)), true),
                Hex(c.received, true));
      EXPECT_FALSE(port->LineDown()) << "not before the reply";
      port->Write(c.reply);
    }
    EXPECT_TRUE(port->LineDown());
    // A hang-up ends the simulator with status 3 in every phase.
    EXPECT_EQ(sim.WaitExit(milliseconds(2000)), 3);
    EXPECT_EQ(sim.WaitForReport("hangup", milliseconds(100)), c.report);
    port.reset();
    sim.Stop();
  }
}

TEST_F(Sim, DumpPauseEndsTheUtilitysBlockReadShort) {
  LAUNCH({"--flash-size", "256", "--dump-pause-after", "10"});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(Frame(kDumpFlash, 0));
  const std::vector<std::string> bursts = port->ReadBursts(milliseconds(600));
  // The pause after 10 bytes splits the 256-byte dump into two writes, 10 and 246 bytes, followed
  // by the completion token.
  ASSERT_EQ(bursts.size(), 3u);
  EXPECT_EQ(bursts[0].size(), 10u);
  EXPECT_EQ(bursts[1].size(), 246u);
  EXPECT_EQ(bursts[2], kOver);
}

TEST_F(Sim, HangUpInAnUploadDropsTheLineAndEndsWithStatusThree) {
  LAUNCH({"--hangup-after", "100"});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  // The frame announces 1000 bytes with a zero trailer. The payload's checksum never matters,
  // because the line drops after byte 100.
  port->Write(Frame(kFirmwareHeader, 1000, 0));
  port->Write(Payload(1000, 9));
  EXPECT_EQ(sim.WaitExit(milliseconds(2000)), 3);
  EXPECT_TRUE(port->LineDown());
  EXPECT_EQ(sim.WaitForReport("hangup", milliseconds(100)), "hangup upload kind=3 received=100");
  // The simulator removes its link when it hangs up.
  EXPECT_EQ(access(sim.LinkPath().c_str(), F_OK), -1) << "link removed";
}

TEST_F(Sim, HangUpInADumpComesAfterTheChosenByteCount) {
  LAUNCH({"--hangup-after", "640", "--flash-size", "4096"});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(Frame(kDumpFlash, 0));
  // 640 bytes are ten 64-byte blocks. ReadCount asks for all 4096 and stops early when the line
  // drops.
  EXPECT_EQ(port->ReadCount(4096, milliseconds(1500)).size(), 640u);
  EXPECT_EQ(sim.WaitExit(milliseconds(2000)), 3);
  EXPECT_TRUE(port->LineDown());
}

TEST_F(Sim, BaudPaceHoldsTransfersToTheLineRate) {
  // 5,760 bytes each way are half a second of 115200 8N1 line time.
  LAUNCH({"--baud-pace", "--flash-size", "5760", "--no-banner"});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode(false));
  const auto dumpStart = Clock::now();
  port->Write(Frame(kDumpFlash, 0));
  ASSERT_EQ(port->ReadCount(5760, milliseconds(3000)).size(), 5760u);
  // 8N1 sends 10 bits per byte, so 115200 baud moves 11520 bytes a second and 5760 bytes take 500
  // ms. The 480 ms bound leaves 20 ms of timer slack.
  EXPECT_GE(Clock::now() - dumpStart, milliseconds(480));
  ExpectReply(kOver);

  const std::string payload = Payload(5760, 4);
  const auto uploadStart = Clock::now();
  port->Write(Frame(kVoiceHeader, 5760, Xor(payload, payload.size())) + payload);
  ASSERT_EQ(port->ReadCount(kChecksumOk.size(), milliseconds(3000)), kChecksumOk);
  EXPECT_GE(Clock::now() - uploadStart, milliseconds(480));
}

// --- Life cycle ---------------------------------------------------------------------------

TEST_F(Sim, ExitAfterUploadEndsAtTheExitTokenThatFollowsAnUpload) {
  LAUNCH({"--exit-after-upload"});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(kExit);
  port->ReadBurst(milliseconds(500));  // the idle banner is back
  // The first exit token follows no upload, so the simulator keeps running.
  EXPECT_TRUE(sim.Running()) << "no upload yet";
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  port->Write(Frame(kVoiceHeader, 1, 'a') + "a");
  ExpectReply(kChecksumOk + kOver);
  port->Write(kExit);
  // An exit token that follows an upload ends the simulator with status 0, and its link goes with
  // it.
  EXPECT_EQ(sim.WaitExit(milliseconds(2000)), 0);
  EXPECT_EQ(access(sim.LinkPath().c_str(), F_OK), -1);
}

TEST_F(Sim, SaveUploadKeepsThePayloadOfTheLastUpload) {
  const std::string saved = std::string(::testing::TempDir()) + "kr-sim-upload.bin";
  // Removed first, so a file left over from an earlier run cannot pass the check.
  std::remove(saved.c_str());
  LAUNCH({"--save-upload", saved});
  ASSERT_NO_FATAL_FAILURE(EnterUpdateMode());
  const std::string firmware = Payload(70000, 8);
  port->Write(Frame(kVoiceHeader, 3, 0x60) + "abc");
  ExpectReply(kChecksumOk + kOver);
  // The 70000-byte image is larger than 65536, yet its checksum still covers only 0x0000 to
  // 0xFF7F. The saved file must hold this payload, not the earlier 3-byte upload.
  port->Write(Frame(kFirmwareHeader, 70000, Xor(firmware, 0xFF80)) + firmware);
  ExpectReply(kChecksumOk + kOver);
  std::ifstream file(saved, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  EXPECT_TRUE(contents == firmware) << "saved " << contents.size() << " bytes";
  std::remove(saved.c_str());
}

TEST_F(Sim, TerminationRemovesTheLink) {
  LAUNCH({});
  // SIGTERM is answered with a clean exit: status 0 rather than 128 + 15.
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(access(sim.LinkPath().c_str(), F_OK), -1);
  EXPECT_EQ(sim.ReportLines().back(), "stop status=0");
}

TEST(SimCommandLine, HelpListsEveryOptionAndBadOptionsAreRefused) {
  const std::string binary = KR_SIM_PATH;
  const std::string help = binary + " --help";
  FILE* pipe = popen(help.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
  EXPECT_EQ(pclose(pipe), 0);
  for (const char* option : {"--link",
                             "--log",
                             "--report",
                             "--country",
                             "--fw",
                             "--hw",
                             "--date",
                             "--serial",
                             "--distributor",
                             "--model",
                             "--record-hex",
                             "--no-record",
                             "--db-version",
                             "--buttons",
                             "--ad",
                             "--vibration",
                             "--flash",
                             "--flash-size",
                             "--dump-pause-after",
                             "--gps-chunk",
                             "--gps-interval",
                             "--no-banner",
                             "--answer",
                             "--checksum",
                             "--no-completion",
                             "--garbage",
                             "--split-tokens",
                             "--split-at",
                             "--junk",
                             "--stray-banner",
                             "--hangup-after",
                             "--hangup-at",
                             "--baud-pace"}) {
    // Each option must appear after two spaces and before a space, as in an indented help listing.
    EXPECT_NE(text.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  for (const char* bad : {"--answer maybe", "--fw 32.0", "--buttons 4",
                          "--distributor "
                          "123456789012345678901234567890123",
                          "--record-hex 00", "--bogus"}) {
    const std::string command = binary + " " + bad + " 2>/dev/null";
    // Every refused option ends with status 2. stderr is discarded so the simulator's messages do
    // not clutter the test output.
    EXPECT_EQ(WEXITSTATUS(system(command.c_str())), 2) << bad;
  }
}

}  // namespace
}  // namespace kr
