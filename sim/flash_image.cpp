/*
 * Serves dump reads from a loaded file, or from a computed pattern when no file was loaded.
 */
#include "flash_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace krsim {

bool FlashImage::loadFile(const std::string& path, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // Reading in 64 KiB pieces replaces any earlier contents with the whole file.
  contents_.clear();
  uint8_t buffer[65536];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    contents_.insert(contents_.end(), buffer, buffer + count);
  }
  std::fclose(file);
  from_file_ = true;
  return true;
}

void FlashImage::read(uint64_t offset, uint8_t* out, size_t size) const {
  for (size_t i = 0; i < size; ++i) {
    const uint64_t at = offset + i;
    if (from_file_) {
      out[i] = at < contents_.size() ? contents_[at] : 0xFF;
    } else {
      // Byte 64 reads 65 and byte 130 reads 132: the block number i / 64 shifts the pattern, and
      // the cast wraps it mod 256.
      out[i] = static_cast<uint8_t>(at + at / 64);
    }
  }
}

}  // namespace krsim
