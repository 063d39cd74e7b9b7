// Reading whole payload files in byte mode.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kr {

// An open file, closed when it goes out of scope.
class PayloadFile {
 public:
  explicit PayloadFile(const char* name) : file_(std::fopen(name, "rb")) {}
  ~PayloadFile() { Close(); }
  PayloadFile(const PayloadFile&) = delete;
  PayloadFile& operator=(const PayloadFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The length from the end position; the file is left at its start. -1 when unknown.
  int64_t Length();
  // Reads exactly `length` bytes; false when fewer could be read.
  bool ReadAll(uint8_t* into, int64_t length);
  void Close();

 private:
  FILE* file_;
};

uint8_t XorOf(const uint8_t* bytes, int64_t length, uint8_t start);

}  // namespace kr
