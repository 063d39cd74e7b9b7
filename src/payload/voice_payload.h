#pragma once

#include <cstddef>
#include <string>

namespace kr {

inline constexpr size_t kVoiceFileCount = 46;
extern const char* const VoiceFileTable[kVoiceFileCount];

// Concatenates the 46 voice files of `folder` (empty: the working directory) into
// PayloadBuffer. False after the observer heard kFileRefused: a missing file by its name, a
// total over the buffer by the folder.
bool LoadVoicePayload(const std::string& folder = "");

}  // namespace kr
