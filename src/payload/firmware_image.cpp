#include "payload/firmware_image.h"

#include <cstring>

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

void UnscrambleImage() {
  if (ImageMarkerReadable(FirmwareImage)) return;
  UnscramblePass(FirmwareImage);
  UnscramblePass(FirmwareImage);
}

}  // namespace kr
