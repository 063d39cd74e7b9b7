/*
 * The major part is the byte shifted right by three; the minor part is its low three bits.
 */
#include "protocol/packed_version.h"

namespace kr {

std::string FormatVersionText(uint8_t packed) {
  return std::to_string(packed >> 3) + "." + std::to_string(packed & 7);
}

}  // namespace kr
