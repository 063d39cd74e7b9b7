/*
 * Computes CRC-32 bit by bit; inverting on entry and exit lets successive calls chain, starting
 * from 0.
 */
#include "crc32.h"

namespace krsim {

uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace krsim
