#pragma once

#include <cstddef>

namespace kr {

// What the operator is told.
inline constexpr char kMissingWaveFile[] = "Uncompleted wave files,please check it ... ";
inline constexpr char kWaveTotalTooLarge[] =
    "Wave file total size over 1M bytes,please check it ... ";

inline constexpr size_t kVoiceFileCount = 46;
extern const char* const VoiceFileTable[kVoiceFileCount];

// Concatenates the 46 voice files into PayloadBuffer; false after a message.
bool LoadVoicePayload();

}  // namespace kr
