/*
 * ByteFile over stdio: length from seeking to the end, contents read with one fread.
 */
#include "platform/byte_file.h"

namespace kr::platform {

int64_t ByteFile::Length() {
  if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_SET) != 0) return -1;
  return end;
}

size_t ByteFile::Read(uint8_t* into, int64_t length) {
  // A closed file or non-positive length reads nothing and never reaches fread.
  if (!file_ || length <= 0) return 0;
  return std::fread(into, 1, size_t(length), file_);
}

void ByteFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace kr::platform
