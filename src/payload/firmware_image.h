// The one firmware image the utility carries: 64 KiB, stored scrambled, made plain at start.
#pragma once

#include <cstdint>

#include "payload/image_layout.h"

namespace kr {

extern uint8_t FirmwareImage[kImageSize];
extern uint8_t imageFamily;

// The image as the build generated it (scrambled), and its family byte.
extern const uint8_t kCarriedImage[kImageSize];
extern const uint8_t kCarriedImageFamily;

// One unscramble pass over the body of `image`, seeded by its checksum word.
void UnscramblePass(uint8_t* image);

// Makes FirmwareImage plain (two passes) unless its marker already reads.
void UnscrambleImage();

// Puts the carried (scrambled) image back into FirmwareImage (tests).
void ResetFirmwareImage();

}  // namespace kr
