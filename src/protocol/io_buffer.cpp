/*
 * Holds the buffer every frame and reply shares, compares its start with a token, and zeroes it.
 */
#include "protocol/io_buffer.h"

#include <cstring>

namespace kr {

uint8_t IoBuffer[kIoBufferSize];

bool IoBufferHolds(const char* text, size_t size) {
  return std::memcmp(IoBuffer, text, size) == 0;
}

void ResetIoBuffer() {
  std::memset(IoBuffer, 0, sizeof IoBuffer);
}

}  // namespace kr
