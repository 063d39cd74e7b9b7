// The one buffer in which every frame is built and into which every reply is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr size_t kIoBufferSize = 2048;
extern uint8_t IoBuffer[kIoBufferSize];

// Whether the first `size` bytes of IoBuffer equal `text` (size counts the zero byte).
bool IoBufferHolds(const char* text, size_t size);

template <size_t N>
bool IoBufferHolds(const char (&text)[N]) {
  return IoBufferHolds(text, N);
}

void ResetIoBuffer();

}  // namespace kr
