#pragma once

#include <cstddef>

namespace kr {

inline constexpr size_t kVoiceFileCount = 46;
extern const char* const VoiceFileTable[kVoiceFileCount];

// Concatenates the 46 voice files into PayloadBuffer; false after a message.
bool LoadVoicePayload();

}  // namespace kr
