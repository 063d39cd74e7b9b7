// Dumping the device's flash into "Dump.bin", against kr-sim.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dump_handler.h"
#include "app/handlers/lost_device_text.h"
#include "device_fixture.h"
#include "protocol/link_lost.h"
#include "serial/port.h"

namespace kr {
namespace {

using testing::Frame;
using testing::kEnterOnWire;
using testing::kExitOnWire;
using testing::WireToken;

// 4,194,304 bytes, which is 65,536 blocks of 64 bytes; the padding test below relies on the
// 64-byte block size.
constexpr size_t kFlashSize = 4194304;
const std::string kDumpFrame = Frame(0x5e, 0xb3);
const char kDone[] = "Dump into ' Dump.Bin ' successfull";

// kr-sim's default flash: byte i is (i + i / 64) mod 256.
std::string DefaultFlash(size_t from, size_t count) {
  std::string bytes(count, '\0');
  // For example, byte 130 is 130 + 130/64 = 132. The added i/64 term keeps each 64-byte block from
  // repeating the one before it.
  for (size_t i = 0; i < count; ++i) bytes[i] = char((from + i + (from + i) / 64) & 0xFF);
  return bytes;
}

class FlashDump : public testing::DeviceTest {};

// The stale file is 4096 bytes longer than the flash, so the exact size check below proves the
// file is replaced rather than overwritten in place.
TEST_F(FlashDump, AWholeFlashBecomesDumpBinReplacingAnOlderFile) {
  work.Write("Dump.bin", std::string(kFlashSize + 4096, 'o'));
  StartDevice();
  OnDumpFlash();
  EXPECT_EQ(dialog.textHistory[control::kStatusLine].back(), "Dump all flash data .....");
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{kDone});
  EXPECT_EQ(dialog.messages[0].caption, "Dump flash data");
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kThisDialog);
  const std::string dump = work.Read("Dump.bin");
  ASSERT_EQ(dump.size(), kFlashSize);
  // EXPECT_TRUE is used instead of EXPECT_EQ so a failure does not print two 4 MiB strings.
  EXPECT_TRUE(dump == DefaultFlash(0, kFlashSize));
  EXPECT_FALSE(portHandle);
  // A successful dump closes the port after sending enter, the dump frame and then the exit token.
  EXPECT_EQ(Received(), kEnterOnWire + kDumpFrame + kExitOnWire);
}

// The first block delivers only 10 bytes and 54 zeros fill it. The remaining kFlashSize-54-10 =
// kFlashSize-64 bytes are exactly 65,535 full blocks.
TEST_F(FlashDump, AShortReadIsPaddedWithZerosToAWholeBlock) {
  // Ten bytes, a pause that ends the read, then exactly enough for the other 65,535 reads.
  StartDevice({"--dump-pause-after", "10", "--flash-size", std::to_string(kFlashSize - 54)});
  OnDumpFlash();
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{kDone});
  const std::string dump = work.Read("Dump.bin");
  ASSERT_EQ(dump.size(), kFlashSize);
  EXPECT_EQ(dump.substr(0, 64), DefaultFlash(0, 10) + std::string(54, '\0'));
  // After the padding, the data continues from device byte 10. The zeros take file space but skip
  // no device bytes.
  EXPECT_TRUE(dump.substr(64) == DefaultFlash(10, kFlashSize - 64));
}

// A directory with the dump file's name makes the open fail. The exchange is then abandoned
// without the exit token, and the port stays open.
TEST_F(FlashDump, AnUnwritableDumpFileLeavesTheExchangeOpen) {
  std::filesystem::create_directory(work.Path() + "/Dump.bin");
  StartDevice();
  OnDumpFlash();
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Can not open save dump file"});
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kThisDialog);
  EXPECT_TRUE(portHandle);
  EXPECT_EQ(Received(), kEnterOnWire + kDumpFrame) << "no exit token";
}

TEST_F(FlashDump, AFailedWriteIsReportedAndNeverCalledASuccess) {
  // Writes to /dev/full fail for lack of space, so the file opens but cannot be written.
  std::filesystem::create_symlink("/dev/full", work.Path() + "/Dump.bin");
  StartDevice();
  OnDumpFlash();
  ASSERT_EQ(MessageTexts(),
            std::vector<std::string>{"Can not write ' Dump.Bin ' completely, please check the disk "
                                     "and dump again ... "});
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  // The exchange still ends properly.
  EXPECT_FALSE(portHandle);
  EXPECT_EQ(Received(), kEnterOnWire + kDumpFrame + kExitOnWire);
}

TEST_F(FlashDump, ADeviceUnpluggedMidwayEndsTheDumpWithTheLostMessage) {
  // kr-sim hangs up partway through the transfer. That must end in the lost-connection message
  // with the port closed, not in a success message.
  StartDevice({"--hangup-after", "100000"});
  OnDumpFlash();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConnectionLostText});
  EXPECT_FALSE(portHandle);
}

TEST_F(FlashDump, NothingHappensWhenTheDeviceWillNotEnterUpdateMode) {
  StartDevice({"--answer", "none"});
  OnDumpFlash();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Device can not into update mode"});
  EXPECT_FALSE(work.Exists("Dump.bin"));
  // An explicit byte count is passed to Received so it waits for both tokens. Even a device that
  // refuses update mode still gets the exit token, and no file is created.
  EXPECT_EQ(Received(kEnterOnWire.size() + kExitOnWire.size()), kEnterOnWire + kExitOnWire);
}

}  // namespace
}  // namespace kr
