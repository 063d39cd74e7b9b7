// The bytes an upload will send, known before it starts, for its time limit.
#pragma once

#include <cstdint>
#include <string>

namespace kr::console {

// A file's size; 0 when it cannot be seen (the upload then names it).
int64_t FileBytes(const std::string& path);
// The 46 voice files in `folder` (empty: the working folder).
int64_t VoiceBytes(const std::string& folder);

}  // namespace kr::console
