/*
 * Reads file sizes through std::filesystem, counting a file it cannot see as zero bytes; the voice
 * total adds the size of each VoiceFileTable name under the folder.
 */
#include "console/payload_sizes.h"

#include <filesystem>

#include "payload/voice_payload.h"

namespace kr::console {

int64_t FileBytes(const std::string& path) {
  std::error_code failure;
  const uintmax_t size = std::filesystem::file_size(path, failure);
  return failure ? 0 : int64_t(size);
}

int64_t VoiceBytes(const std::string& folder) {
  int64_t total = 0;
  for (const char* name : VoiceFileTable)
    total += FileBytes((std::filesystem::path(folder) / name).string());
  return total;
}

}  // namespace kr::console
