// Whole files read in byte mode ("rb"): open, length from the end position, read.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kr::platform {

// What the program says when a file's contents find no memory.
inline constexpr char kMemoryNotEnough[] = "Memory not enough 0";

// A file opened for reading in byte mode, closed when it goes out of scope.
class ByteFile {
 public:
  explicit ByteFile(const char* name) : file_(std::fopen(name, "rb")) {}
  ~ByteFile() { Close(); }
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The length from the end position; the file is left at its start. -1 when unknown.
  int64_t Length();
  // Reads up to `length` bytes; the number read.
  size_t Read(uint8_t* into, int64_t length);
  // Reads exactly `length` bytes; false when fewer could be read.
  bool ReadAll(uint8_t* into, int64_t length) {
    return length == 0 || Read(into, length) == size_t(length);
  }
  void Close();

 private:
  FILE* file_;
};

}  // namespace kr::platform
