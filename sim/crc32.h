// CRC-32 (the zlib/PNG polynomial), so a report can name a payload without listing it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace krsim {

// Continues `crc` (start with 0) over `size` more bytes.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace krsim
