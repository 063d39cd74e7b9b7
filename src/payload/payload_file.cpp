/*
 * A scoped stdio file in byte mode, measured by seeking to its end, read in one fread, plus a
 * running XOR.
 */
#include "payload/payload_file.h"

namespace kr {

int64_t PayloadFile::Length() {
  if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_SET) != 0) return -1;
  return end;
}

bool PayloadFile::ReadAll(uint8_t* into, int64_t length) {
  // A zero length succeeds without calling fread.
  return length == 0 || std::fread(into, 1, size_t(length), file_) == size_t(length);
}

void PayloadFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

uint8_t XorOf(const uint8_t* bytes, int64_t length, uint8_t start) {
  // start lets one checksum continue across several buffers.
  for (int64_t i = 0; i < length; ++i) start ^= bytes[i];
  return start;
}

}  // namespace kr
