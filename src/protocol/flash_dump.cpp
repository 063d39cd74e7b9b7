#include "protocol/flash_dump.h"

#include <cstring>

#include "protocol/io_buffer.h"
#include "protocol/transfer_progress.h"
#include "serial/port.h"

namespace kr {

DumpResult ReceiveDumpBlocks(std::FILE* file) {
  constexpr int64_t kWholeFlash = int64_t(kDumpBlockCount) * kDumpBlockSize;
  bool written = true;
  int64_t received = 0;
  for (int block = 0; block < kDumpBlockCount; ++block) {
    std::memset(IoBuffer, 0, kDumpBlockSize);
    const int count = ReadPort(IoBuffer, kDumpBlockSize);
    if (count > 0) {
      if (written)
        written = std::fwrite(IoBuffer, 1, kDumpBlockSize, file) == size_t(kDumpBlockSize);
      received += count;
      ReportTransfer(TransferKind::kDump, received, kWholeFlash);
    } else if (PortLost()) {
      return DumpResult::kLost;
    }
  }
  return written ? DumpResult::kComplete : DumpResult::kWriteFailed;
}

}  // namespace kr
