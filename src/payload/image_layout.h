// The layout of a 64 KiB firmware image and its checks. Header-only, so the image generator
// (tools/mkimage) judges a release image by the same rules as the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "payload/image_passes.h"

namespace kr {

inline constexpr size_t kImageSize = 0x10000;
inline constexpr size_t kImageBodySize = 0xFFF0;  // covered by the sum and the unscramble pass
inline constexpr size_t kImageVersionOffset = 0xFF81;
inline constexpr size_t kImageMarkerOffset = 0xFFC8;
inline constexpr size_t kImageChecksumOffset = image_passes::kSeedOffset;
inline constexpr size_t kImageTrailerSize = 16;

inline constexpr char ImageMarker[] = "Pellowyrdane Is Super Man ^-^";

// Whether the text at the marker offset reads ImageMarker: a string comparison up to the
// first zero byte. The marker field ends well inside the image, so it never runs past it.
inline bool ImageMarkerReadable(const uint8_t* image) {
  return std::strcmp(reinterpret_cast<const char*>(image + kImageMarkerOffset), ImageMarker) == 0;
}

// The 16-bit sum of the body, modulo 65536.
inline uint16_t ImageBodySum(const uint8_t* image) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kImageBodySize; ++i) sum += image[i];
  return uint16_t(sum);
}

inline uint16_t ImageChecksumWord(const uint8_t* image) {
  return image_passes::LoadWord(image + kImageChecksumOffset);
}

// What is wrong with a file offered as a plain release image, if anything.
enum class ReleaseImageFault { kNone, kSize, kMarker, kChecksum };

inline ReleaseImageFault CheckReleaseImage(const uint8_t* bytes, size_t size) {
  if (size != kImageSize) return ReleaseImageFault::kSize;
  if (!ImageMarkerReadable(bytes)) return ReleaseImageFault::kMarker;
  if (ImageBodySum(bytes) != ImageChecksumWord(bytes)) return ReleaseImageFault::kChecksum;
  return ReleaseImageFault::kNone;
}

}  // namespace kr
