// Sending payloads: the chunk plan, the firmware upgrade from validation to the finish
// message, the voice and GPS handlers, and a device lost mid-way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/handlers/controls.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/upload_handlers.h"
#include "device_fixture.h"
#include "identity/identity_exchange.h"
#include "payload/firmware_image.h"
#include "payload/firmware_payload.h"
#include "payload/voice_payload.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"
#include "serial/port.h"

namespace kr {
namespace {

using testing::Frame;
using testing::Hex;
using testing::kEnterOnWire;
using testing::kExitOnWire;
using testing::WireToken;

// Status text the first two full chunks show; later full chunks show a page count instead.
const char kErasing[] = " Erase Falsh ..... wait please";

class Upload : public testing::DeviceTest {
 protected:
  // Connects as the "Auto Open COM Port" step leaves things: port open, update mode.
  void Connect(const std::vector<std::string>& args = {}) {
    StartDevice(args);
    // A failed ASSERT here returns only from Connect; gtest still records the failure for the
    // calling test.
    ASSERT_TRUE(EnterUpdateMode());
    // Dropping earlier status texts leaves StatusTexts holding only what the upload sets.
    dialog.textHistory.clear();
  }
  std::string Payload() const {
    // The first payloadSize bytes of PayloadBuffer as a string, to compare with what the device
    // received.
    return std::string(reinterpret_cast<const char*>(PayloadBuffer), size_t(payloadSize));
  }
  // Everything after the enter token, once `count` bytes in all have come.
  std::string AfterEnter(size_t count) {
    // Waits until the enter token plus `count` more bytes have arrived, then cuts the enter token
    // off the front.
    return Received(kEnterOnWire.size() + count).substr(kEnterOnWire.size());
  }
  // Every text set on the status line since Connect cleared the history.
  std::vector<std::string> StatusTexts() { return dialog.textHistory[control::kStatusLine]; }
};

TEST_F(Upload, ThePayloadGoesOutInSixtyFourByteChunksWithAStatusTextAfterEachFullOne) {
  struct Case {
    int32_t size;
    std::vector<std::string> statuses;
  };
  // 65536 bytes make 65536 / 64 = 1024 full chunks: two erase texts, then "2 page" through "1023
  // page".
  std::vector<std::string> fullImage = {kErasing, kErasing};
  for (int page = 2; page < 1024; ++page) fullImage.push_back(std::to_string(page) + " page");
  const Case cases[] = {
      {0, {}}, {64, {kErasing}}, {100, {kErasing}}, {130, {kErasing, kErasing}}, {65536, fullImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Connect();
    payloadSize = c.size;
    payloadChecksum = 0;
    // Bytes i*13+1 give a varied payload; the checksum is the XOR of all of them, which the header
    // carries last.
    for (int32_t i = 0; i < c.size; ++i) {
      PayloadBuffer[i] = uint8_t(i * 13 + 1);
      payloadChecksum ^= PayloadBuffer[i];
    }
    // UploadPayload sends whatever payloadSize and PayloadBuffer hold; the GPS kind gives the 58
    // ad command bytes.
    EXPECT_TRUE(UploadPayload(kUploadGps));
    // Header: command bytes, size as three little-endian bytes, a zero, the checksum; 130 gives 82
    // 00 00, 65536 gives 00 00 01.
    const std::string header = std::string("\x58\xad", 2) + char(c.size & 0xFF) +
                               char((c.size >> 8) & 0xFF) + char(c.size >> 16) + '\0' +
                               char(payloadChecksum);
    // Nothing may come between header, payload and exit token.
    const std::string expected = header + Payload() + kExitOnWire;
    EXPECT_EQ(AfterEnter(expected.size()), expected);
    EXPECT_EQ(StatusTexts(), c.statuses);
    // A finished upload closes the port and shows no message.
    EXPECT_FALSE(portHandle);
    EXPECT_TRUE(dialog.messages.empty());
    // Exactly one report line per upload, and its verdict must be ok.
    ASSERT_EQ(Reports("upload ").size(), 1u);
    EXPECT_NE(Reports("upload ")[0].find("verdict=ok"), std::string::npos);
    // Stopping the simulator lets the next case's Connect start a new device.
    sim.Stop();
  }
}

TEST_F(Upload, AnAcceptedFirmwareIsFollowedByTheProgrammingWaitTheFinishMessageAndExitOne) {
  Connect();
  bool closedAtMessage = false;
  std::string statusAtMessage;
  // Records the port state and status text at the moment the finish message shows.
  dialog.onMessage = [&](const platform::RecordedMessage&) {
    closedAtMessage = !portHandle;
    statusAtMessage = dialog.Text(control::kStatusLine);
  };
  const auto start = std::chrono::steady_clock::now();
  OnFirmwareUpgrade();
  const auto waited = std::chrono::steady_clock::now() - start;

  // The prepared payload is 65536 bytes with its 16 bytes from 0xFFF0 zero, and its checksum is
  // the XOR of bytes 0 to 0xFF7F only, not of the whole payload.
  EXPECT_EQ(dialog.Text(control::kPayloadSize), "65536");
  EXPECT_EQ(payloadSize, 65536);
  for (size_t i = 0xFFF0; i < 0x10000; ++i) ASSERT_EQ(PayloadBuffer[i], 0) << i;
  uint8_t xorToFF7F = 0;
  for (size_t i = 0; i < 0xFF80; ++i) xorToFF7F ^= FirmwareImage[i];
  EXPECT_EQ(payloadChecksum, xorToFF7F);

  // 65536 = 0x010000 gives size bytes 00 00 01, then a zero and that checksum.
  const std::string header = std::string("\x5d\xb2\x00\x00\x01\x00", 6) + char(xorToFF7F);
  std::string image(reinterpret_cast<const char*>(FirmwareImage), 0xFFF0);
  image += std::string(16, '\0');  // the trailer goes out as zeros
  const std::string expected = header + image + kExitOnWire;
  // The hex compare of the 7 header bytes gives a readable failure; the full compare goes through
  // EXPECT_TRUE so a mismatch does not print 64 KiB.
  EXPECT_EQ(Hex(AfterEnter(expected.size()).substr(0, 7)), Hex(header));
  EXPECT_TRUE(AfterEnter(expected.size()) == expected);
  EXPECT_NE(Reports("upload kind=3 size=65536")[0].find("verdict=ok"), std::string::npos);

  EXPECT_EQ(StatusTexts().back(), "Programming Firmware, Please wait ...");
  // At least four seconds shows the programming wait runs before the finish message.
  EXPECT_GE(waited, std::chrono::seconds(4));
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(dialog.messages[0].text, "F/W Upgrade Finish, Please Remove USB Cable");
  EXPECT_EQ(dialog.messages[0].caption, "Update Kernel Code");
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kNone);
  // The port is closed before the message shows, while the status still reads the programming
  // text.
  EXPECT_TRUE(closedAtMessage);
  EXPECT_EQ(statusAtMessage, "Programming Firmware, Please wait ...");
  // Exactly one exit, with status 1, is requested after the finish.
  EXPECT_EQ(exitStatuses, std::vector<int>{1});
}

TEST_F(Upload, AChecksumErrorBeforeTheCompletionTokenFailsTheUpload) {
  // Both modes must fail, including an error followed by an ok: the error coming first decides.
  for (const char* mode : {"error", "error-then-ok"}) {
    SCOPED_TRACE(mode);
    Connect({"--checksum", mode});
    dialog.messages.clear();
    bool closedAtMessage = false;
    dialog.onMessage = [&](const platform::RecordedMessage&) { closedAtMessage = !portHandle; };
    OnFirmwareUpgrade();
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Checksum error,please update again ... "});
    EXPECT_FALSE(dialog.messages[0].hasCaption);
    EXPECT_TRUE(closedAtMessage);
    // Skips the enter token, the 7-byte header and the 65536-byte image; what follows must be the
    // exit token alone.
    EXPECT_EQ(Received(kEnterOnWire.size() + 7 + 65536 + kExitOnWire.size())
                  .substr(kEnterOnWire.size() + 7 + 65536),
              kExitOnWire);
    // No exit is requested on failure, and the programming wait is never shown.
    EXPECT_TRUE(exitStatuses.empty());
    EXPECT_NE(StatusTexts().back(), "Programming Firmware, Please wait ...");
    // The carried image is untouched, so the operator can try again in the same run.
    EXPECT_TRUE(PrepareFirmwarePayload());
    dialog.onMessage = nullptr;
    sim.Stop();
  }
}

TEST_F(Upload, FamilyAndImageChecksDecideBeforeAnythingIsSent) {
  struct Case {
    uint8_t family;
    uint8_t hwMinor;
    bool breakChecksum;
    bool breakMarker;
    const char* message;  // nullptr: the image goes out
    platform::MessageOwner owner;
  };
  using O = platform::MessageOwner;
  const char* kRt400 = "The Firmware update program just for RT-400/401/410/411 device";
  const char* kRt450 = "The firmware update program just for RT-450/460 device";
  const Case cases[] = {
      {1, 0, false, false, kRt400, O::kThisDialog},
      {1, 1, false, false, kRt400, O::kThisDialog},
      {2, 2, false, false, kRt450, O::kThisDialog},
      {2, 7, false, false, kRt450, O::kThisDialog},
      {2, 0, true, false, "Bin File Error !", O::kDialogByTitle},
      {2, 1, false, true, "Bin File Error !", O::kNone},
      {1, 2, true, true, "Bin File Error !", O::kDialogByTitle},  // only the first is told
      {0, 5, false, false, nullptr, O::kNone},
      {3, 0, false, false, nullptr, O::kNone},
      {1, 3, false, false, nullptr, O::kNone},
      {2, 1, false, false, nullptr, O::kNone},
  };
  testing::PtyLine line;  // stands in for the device: it only has to show that nothing was sent
  coms.Link(1, line.SlavePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.family) << "/" << int(c.hwMinor) << "/"
                                      << c.breakChecksum << c.breakMarker);
    // Each case starts from a freshly unscrambled image so one case's broken bytes do not carry
    // into the next.
    ResetFirmwareImage();
    UnscrambleImage();
    // Family 1 with hwMinor 0 or 1, and family 2 with 2 or 7, are refused with a model message;
    // the last four rows pass.
    imageFamily = c.family;
    hwMinor = c.hwMinor;
    // Flipping one bit at 0x1000 breaks the body sum.
    if (c.breakChecksum) FirmwareImage[0x1000] ^= 0x01;
    if (c.breakMarker) {
      FirmwareImage[kImageMarkerOffset] ^= 0x20;
      if (!c.breakChecksum) {  // keep the sum right, so only the marker is wrong
        // The recomputed body sum is stored little-endian at the checksum offset.
        const uint16_t sum = ImageBodySum(FirmwareImage);
        FirmwareImage[kImageChecksumOffset] = uint8_t(sum);
        FirmwareImage[kImageChecksumOffset + 1] = uint8_t(sum >> 8);
      }
    }
    dialog.messages.clear();
    // Refused cases open a port to show the refusal leaves it open and sends nothing.
    if (c.message) {
      ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
      OnFirmwareUpgrade();
      ASSERT_EQ(MessageTexts(), std::vector<std::string>{c.message});
      EXPECT_EQ(dialog.messages[0].caption, "Info");
      EXPECT_EQ(dialog.messages[0].owner, c.owner);
      EXPECT_TRUE(portHandle) << "a refusal leaves the connection as it was";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // After 20 ms the pty still holds nothing written by the handler.
      EXPECT_EQ(line.ReadWritten(), "");
      // Closed so the next case starts without a port.
      ClosePort();
    } else {
      // Past the checks the upload begins; with no connection it says so at once.
      OnFirmwareUpgrade();
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConnectionLostText});
      // The size shown proves the payload was prepared before the missing connection ended the
      // upload.
      EXPECT_EQ(dialog.Text(control::kPayloadSize), "65536");
    }
  }
}

TEST_F(Upload, UpdateWaveFilesSendsExactlyOneMebibyteAndRefusesOneByteMore) {
  // 1 MiB is split evenly over the files; the last one takes the remainder so the total is exactly
  // 1048576.
  const size_t share = 1048576 / kVoiceFileCount;
  for (size_t i = 0; i < kVoiceFileCount; ++i) {
    const size_t size = i + 1 < kVoiceFileCount ? share : 1048576 - share * (kVoiceFileCount - 1);
    work.Write(VoiceFileTable[i], std::string(size, char('A' + i % 26)));
  }
  Connect();
  OnUpdateWaveFiles();
  EXPECT_EQ(dialog.Text(control::kPayloadSize), "1048576");
  EXPECT_EQ(dialog.Text(control::kStatusLine), "Wave files update successful");
  EXPECT_TRUE(dialog.messages.empty());
  const std::string expected =
      std::string("\x55\xaa\x00\x00\x10\x00", 6) + char(payloadChecksum) + Payload() + kExitOnWire;
  EXPECT_TRUE(AfterEnter(expected.size()) == expected);
  EXPECT_NE(Reports("upload kind=1 size=1048576")[0].find("verdict=ok"), std::string::npos);

  // One byte more: refused, and nothing goes to the device.
  work.Write(VoiceFileTable[45], std::string(1048576 - share * 45 + 1, 'x'));
  // Stopped and reconnected so the oversized run starts with a fresh device.
  sim.Stop();
  Connect();
  // Blanked so the check below shows the refusal sets no size.
  dialog.texts[control::kPayloadSize] = "";
  OnUpdateWaveFiles();
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Wave file total size over 1M bytes,please check it ... "});
  EXPECT_EQ(dialog.Text(control::kPayloadSize), "");
  // Only the enter token reached the device, and the port stays open.
  EXPECT_EQ(Received(), kEnterOnWire);
  EXPECT_TRUE(portHandle);
}

TEST_F(Upload, WriteGpsSampleSendsTheFileAsItIs) {
  struct Case {
    std::string contents;
    const char* report;
  };
  const Case cases[] = {
      {"abc", "upload kind=2 size=3 xor=60 trailer=60 verdict=ok"},
      {"", "upload kind=2 size=0 xor=00 trailer=00 verdict=ok"},
  };
  for (const Case& c : cases) {
    // GPS.txt is read from the work folder as it is, with no change to its bytes.
    work.Write("GPS.txt", c.contents);
    Connect();
    OnWriteGpsSample();
    EXPECT_EQ(dialog.Text(control::kPayloadSize), std::to_string(c.contents.size()));
    EXPECT_EQ(dialog.Text(control::kStatusLine), "GPS Sample data files update successful");
    ASSERT_EQ(Reports("upload ").size(), 1u);
    // Only the prefix is compared, so later fields of the report may vary.
    EXPECT_EQ(Reports("upload ")[0].substr(0, std::strlen(c.report)), c.report);
    sim.Stop();
  }
}

TEST_F(Upload, ADeviceUnpluggedMidwayEndsTheUploadWithTheLostMessage) {
  // The simulator hangs up after 5000 bytes, partway through the 65536-byte image.
  Connect({"--hangup-after", "5000"});
  const auto start = std::chrono::steady_clock::now();
  OnFirmwareUpgrade();
  // Ending in under five seconds shows the loss is noticed during the transfer, not after the
  // programming wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConnectionLostText});
  EXPECT_FALSE(portHandle);
  // A lost upload requests no exit and never shows the programming text.
  EXPECT_TRUE(exitStatuses.empty());
  EXPECT_NE(StatusTexts().back(), "Programming Firmware, Please wait ...");
}

TEST_F(Upload, AnUploadWithoutAConnectionSaysSoAndClaimsNothing) {
  work.Write("GPS.txt", "abc");
  // Without Connect no port is open, so the upload cannot start.
  OnWriteGpsSample();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConnectionLostText});
  // The success text must not appear when nothing was sent.
  EXPECT_NE(dialog.Text(control::kStatusLine), "GPS Sample data files update successful");
}

}  // namespace
}  // namespace kr
