#include "protocol/flash_dump.h"

#include <cstring>

#include "protocol/io_buffer.h"
#include "serial/port.h"

namespace kr {

DumpResult ReceiveDumpBlocks(std::FILE* file) {
  bool written = true;
  for (int block = 0; block < kDumpBlockCount; ++block) {
    std::memset(IoBuffer, 0, kDumpBlockSize);
    if (ReadPort(IoBuffer, kDumpBlockSize) > 0) {
      if (written)
        written = std::fwrite(IoBuffer, 1, kDumpBlockSize, file) == size_t(kDumpBlockSize);
    } else if (PortLost()) {
      return DumpResult::kLost;
    }
  }
  return written ? DumpResult::kComplete : DumpResult::kWriteFailed;
}

}  // namespace kr
