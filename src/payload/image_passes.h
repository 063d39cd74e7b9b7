// The two passes over the body of a 64 KiB firmware image, header-only so the image
// generator shares them with the program. The body is read as little-endian 16-bit words;
// the seed is the checksum word at 0xFFF0, which neither pass touches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kr::image_passes {

inline constexpr size_t kBodyWords = 0xFFF0 / 2;
inline constexpr size_t kSeedOffset = 0xFFF0;

inline uint16_t LoadWord(const uint8_t* at) {
  return uint16_t(at[0] | (at[1] << 8));
}

inline void StoreWord(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value & 0xFF);
  at[1] = uint8_t(value >> 8);
}

// Each word becomes itself XOR the word before it as it was stored; the seed stands in for
// the word before the first.
inline void Unscramble(uint8_t* image) {
  uint16_t previous = LoadWord(image + kSeedOffset);
  for (size_t k = 0; k < kBodyWords; ++k) {
    uint16_t stored = LoadWord(image + 2 * k);
    StoreWord(image + 2 * k, uint16_t(stored ^ previous));
    previous = stored;
  }
}

// The inverse: a running XOR, so that Unscramble gives the input back.
inline void Scramble(uint8_t* image) {
  uint16_t previous = LoadWord(image + kSeedOffset);
  for (size_t k = 0; k < kBodyWords; ++k) {
    uint16_t scrambled = uint16_t(LoadWord(image + 2 * k) ^ previous);
    StoreWord(image + 2 * k, scrambled);
    previous = scrambled;
  }
}

}  // namespace kr::image_passes
