#pragma once

#include <cstddef>

namespace kr {

inline constexpr size_t kVoiceFileCount = 46;
extern const char* const VoiceFileTable[kVoiceFileCount];

bool LoadVoicePayload();
// Click on "Update wave file".
void OnUpdateWaveFiles();

}  // namespace kr
