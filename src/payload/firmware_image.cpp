#include "payload/firmware_image.h"

#include <cstring>

#include "payload/image_passes.h"

namespace kr {

uint8_t FirmwareImage[kImageSize];
uint8_t imageFamily;

namespace {

// The image starts each run as the build carried it: scrambled.
struct LoadCarriedImage {
  LoadCarriedImage() { ResetFirmwareImage(); }
} loadCarriedImage;

}  // namespace

void ResetFirmwareImage() {
  std::memcpy(FirmwareImage, kCarriedImage, kImageSize);
  imageFamily = kCarriedImageFamily;
}

void UnscramblePass(uint8_t* image) {
  image_passes::Unscramble(image);
}

void ScramblePass(uint8_t* image) {
  image_passes::Scramble(image);
}

bool ImageMarkerReadable(const uint8_t* image) {
  // A string comparison up to the first zero byte; the marker field is 30 bytes, so the
  // comparison never runs past the image.
  return std::strcmp(reinterpret_cast<const char*>(image + kImageMarkerOffset), ImageMarker) == 0;
}

uint16_t ImageBodySum(const uint8_t* image) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kImageBodySize; ++i) sum += image[i];
  return uint16_t(sum);
}

uint16_t ImageChecksumWord(const uint8_t* image) {
  return image_passes::LoadWord(image + kImageChecksumOffset);
}

void UnscrambleImage() {
  if (ImageMarkerReadable(FirmwareImage)) return;
  UnscramblePass(FirmwareImage);
  UnscramblePass(FirmwareImage);
}

}  // namespace kr
