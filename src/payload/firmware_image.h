// The one firmware image the utility carries: 64 KiB, stored scrambled, made plain at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kr {

inline constexpr size_t kImageSize = 0x10000;
inline constexpr size_t kImageBodySize = 0xFFF0;  // covered by the sum and the unscramble pass
inline constexpr size_t kImageVersionOffset = 0xFF81;
inline constexpr size_t kImageMarkerOffset = 0xFFC8;
inline constexpr size_t kImageChecksumOffset = 0xFFF0;
inline constexpr size_t kImageTrailerSize = 16;

inline constexpr char ImageMarker[] = "Pellowyrdane Is Super Man ^-^";

extern uint8_t FirmwareImage[kImageSize];
extern uint8_t imageFamily;

// The image as the build generated it (scrambled), and its family byte.
extern const uint8_t kCarriedImage[kImageSize];
extern const uint8_t kCarriedImageFamily;

// One unscramble pass over the body of `image`, seeded by its checksum word.
void UnscramblePass(uint8_t* image);
// Its inverse, used by the image generator.
void ScramblePass(uint8_t* image);

// Whether the text at the marker offset reads ImageMarker.
bool ImageMarkerReadable(const uint8_t* image);
// The 16-bit sum of the body, modulo 65536.
uint16_t ImageBodySum(const uint8_t* image);
uint16_t ImageChecksumWord(const uint8_t* image);

// Makes FirmwareImage plain (two passes) unless its marker already reads.
void UnscrambleImage();

enum class VersionOccasion { kStartUp, kUpdateMode };
// "New Firmware Version : V<major>.<minor>" and the occasion's suffix.
std::string FirmwareVersionLine(uint8_t versionByte, VersionOccasion occasion);
// Writes the version line of FirmwareImage into the status line.
void ShowFirmwareVersion(VersionOccasion occasion);

// Puts the carried (scrambled) image back into FirmwareImage (tests).
void ResetFirmwareImage();

}  // namespace kr
