// The carried image: unscrambling, validity of the generated demo image, the version line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/firmware_version_line.h"
#include "payload/firmware_image.h"
#include "platform/recording/recording_dialog_host.h"

namespace kr {
namespace {

// Reads a 16-bit little-endian word: bytes 0x34 then 0x12 at offset give 0x1234.
uint16_t WordAt(const uint8_t* image, size_t offset) {
  return uint16_t(image[offset] | image[offset + 1] << 8);
}

// Writes a 16-bit value little-endian, low byte first, so WordAt reads it back unchanged.
void PutWord(uint8_t* image, size_t offset, uint16_t value) {
  image[offset] = uint8_t(value);
  image[offset + 1] = uint8_t(value >> 8);
}

// The expected words show that each pass replaces word k with itself XOR the word before it, as
// that word was before the pass, and word 0 with itself XOR the seed. Pass one gives
// 0x1234^1=0x1235, 1^2=3, 2^4=6, 4^8=0xC, 8^0=8. Pass two then gives 0x1234^0x1235=1,
// 0x1235^3=0x1236, 3^6=5, and so on.
TEST(UnscramblePass, WorkedExampleOverTwoPasses) {
  std::vector<uint8_t> image(kImageSize, 0);
  PutWord(image.data(), kImageChecksumOffset, 0x1234);
  const uint16_t stored[] = {0x0001, 0x0002, 0x0004, 0x0008};
  for (size_t k = 0; k < 4; ++k) PutWord(image.data(), 2 * k, stored[k]);
  // Filling the rest of the trailer with a recognisable byte lets the end of the test show that
  // neither pass writes there.
  std::memset(image.data() + 0xFFF2, 0xA5, 14);  // the rest of the trailer

  UnscramblePass(image.data());
  const uint16_t afterOne[] = {0x1235, 0x0003, 0x0006, 0x000C, 0x0008, 0x0000};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(WordAt(image.data(), 2 * k), afterOne[k]) << k;

  UnscramblePass(image.data());
  const uint16_t afterTwo[] = {0x0001, 0x1236, 0x0005, 0x000A, 0x0004, 0x0008, 0x0000};
  for (size_t k = 0; k < 7; ++k) EXPECT_EQ(WordAt(image.data(), 2 * k), afterTwo[k]) << k;
  // Beyond the changed words the body was all zeros, and XOR of zero with zero stays zero, so any
  // non-zero word here means a pass wrote outside its chain.
  for (size_t k = 7; k < kImageBodySize / 2; ++k) ASSERT_EQ(WordAt(image.data(), 2 * k), 0) << k;

  // Both passes read the same seed: the trailer is never written.
  EXPECT_EQ(WordAt(image.data(), kImageChecksumOffset), 0x1234);
  for (size_t i = 0xFFF2; i < kImageSize; ++i) EXPECT_EQ(image[i], 0xA5) << i;
}

// The source bytes mix i*7 with i>>8, so adjacent words differ and a wrong XOR order would not
// cancel out.
TEST(UnscramblePass, UndoesTheGeneratorsScramblePass) {
  std::vector<uint8_t> image(kImageSize);
  for (size_t i = 0; i < kImageSize; ++i) image[i] = uint8_t(i * 7 + (i >> 8));
  const std::vector<uint8_t> plain = image;
  image_passes::Scramble(image.data());
  // This guards against a Scramble that does nothing, which would make the round trip pass
  // trivially.
  EXPECT_NE(image, plain);
  UnscramblePass(image.data());
  EXPECT_EQ(image, plain);
}

// FirmwareImage is global state shared by all tests, so it is reset both before and after each
// test. TearDown removes the dialog host first because the host is a member that is destroyed with
// the fixture.
class CarriedImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFirmwareImage();
    platform::InstallDialogHost(&dialog);
  }
  void TearDown() override {
    platform::InstallDialogHost(nullptr);
    ResetFirmwareImage();
  }
  platform::RecordingDialogHost dialog;
  DialogScreenScope screen;  // what the core tells shows on the dialog
};

// Before unscrambling, the marker must not read as valid. Afterwards, the body sum must match the
// stored checksum word.
TEST_F(CarriedImage, IsCarriedScrambledAndUnscramblesToAValidImage) {
  EXPECT_FALSE(ImageMarkerReadable(FirmwareImage));
  EXPECT_EQ(imageFamily, 2);
  UnscrambleImage();
  EXPECT_TRUE(ImageMarkerReadable(FirmwareImage));
  EXPECT_EQ(ImageBodySum(FirmwareImage), ImageChecksumWord(FirmwareImage));
  EXPECT_EQ(FirmwareImage[0xFFE5], 0);  // the marker's zero byte
  // A body of mostly one value would make the scrambling and checksums prove little.
  int distinct[256] = {};
  // This counts which byte values occur in the first 0x1000 bytes. More than 100 of the 256
  // possible values must appear.
  for (size_t i = 0; i < 0x1000; ++i) distinct[FirmwareImage[i]] = 1;
  int values = 0;
  for (int seen : distinct) values += seen;
  EXPECT_GT(values, 100);
}

// A second UnscrambleImage on an image that is already plain must leave every byte as it is.
TEST_F(CarriedImage, APlainImageIsLeftUnchanged) {
  UnscrambleImage();
  const std::vector<uint8_t> plain(FirmwareImage, FirmwareImage + kImageSize);
  UnscrambleImage();
  EXPECT_EQ(std::vector<uint8_t>(FirmwareImage, FirmwareImage + kImageSize), plain);
}

TEST_F(CarriedImage, ShowFirmwareVersionWritesTheStatusLineForEachOccasion) {
  UnscrambleImage();
  // The version byte holds major in its top five bits and minor in its low three, so 0x0A (binary
  // 00001 010) shows as V1.2.
  FirmwareImage[kImageVersionOffset] = 0x0A;
  ShowFirmwareVersion(VersionOccasion::kStartUp);
  EXPECT_EQ(dialog.Text(control::kStatusLine),
            "New Firmware Version : V1.2    , Only For Kestrune");
  // The update-mode line differs from the start-up line only by a trailing space.
  ShowFirmwareVersion(VersionOccasion::kUpdateMode);
  EXPECT_EQ(dialog.Text(control::kStatusLine),
            "New Firmware Version : V1.2    , Only For Kestrune ");
}

// 0xFF is the largest version, 31.7. 0x0C gives 12>>3=1 and 12&7=4, which shows as V1.4.
TEST(FirmwareVersionLine, ByVersionByteAndOccasion) {
  struct Case {
    uint8_t versionByte;
    VersionOccasion occasion;
    const char* line;
  };
  const Case cases[] = {
      {0xFF, VersionOccasion::kStartUp, "New Firmware Version : V31.7    , Only For Kestrune"},
      {0xFF, VersionOccasion::kUpdateMode, "New Firmware Version : V31.7    , Only For Kestrune "},
      {0x07, VersionOccasion::kStartUp, "New Firmware Version : V0.7    , Only For Kestrune"},
      {0x07, VersionOccasion::kUpdateMode, "New Firmware Version : V0.7    , Only For Kestrune "},
      {0x00, VersionOccasion::kStartUp, "New Firmware Version : V0.0    , Only For Kestrune"},
      {0x0C, VersionOccasion::kStartUp, "New Firmware Version : V1.4    , Only For Kestrune"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirmwareVersionLine(c.versionByte, c.occasion), c.line) << int(c.versionByte);
}

}  // namespace
}  // namespace kr
