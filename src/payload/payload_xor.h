// The one-byte checksum that goes with an upload: the XOR of the payload's bytes.
#pragma once

#include <cstdint>

namespace kr {

inline uint8_t XorOf(const uint8_t* bytes, int64_t length, uint8_t start = 0) {
  for (int64_t i = 0; i < length; ++i) start ^= bytes[i];
  return start;
}

}  // namespace kr
