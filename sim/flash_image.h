// The flash contents that the dump command sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krsim {

inline constexpr uint64_t kDefaultFlashSize = 65536ull * 64;  // 4 MiB

class FlashImage {
 public:
  // Takes the contents from a file; bytes past its end read as 0xFF (erased flash).
  bool loadFile(const std::string& path, std::string* error);

  // Copies `size` bytes from `offset`. Without a file, byte i of the flash is
  // (i + i / 64) mod 256: a pattern that differs from block to block.
  void read(uint64_t offset, uint8_t* out, size_t size) const;

 private:
  bool from_file_ = false;
  std::vector<uint8_t> contents_;
};

}  // namespace krsim
