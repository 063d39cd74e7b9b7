/*
 * Reads the dump block by block into the writer, counting what arrives, and stops early on a lost
 * port, a passed deadline or, under a deadline, a silent device.
 */
#include "protocol/flash_dump.h"

#include <cstring>

#include "protocol/deadline.h"
#include "protocol/events.h"
#include "protocol/io_buffer.h"
#include "serial/port.h"

namespace kr {

DumpStream ReceiveDumpBlocks(const DumpWriter& write, DumpCounts& counts) {
  bool written = true;
  int silentReads = 0;
  Event block{EventKind::kDumpBlock};
  block.total = kWholeFlashSize;
  for (int i = 0; i < kDumpBlockCount; ++i) {
    // Zeroing first pads a short block, so the writer always gets 64 bytes.
    std::memset(IoBuffer, 0, kDumpBlockSize);
    const int count = ReadPort(IoBuffer, kDumpBlockSize);
    silentReads = count > 0 ? 0 : silentReads + 1;
    if (count > 0) {
      if (written) written = write(IoBuffer, kDumpBlockSize);
      counts.bytes += count;
      ++counts.blocks;
      if (count < kDumpBlockSize) ++counts.shortBlocks;
      block.done = counts.bytes;
      Notify(block);
    } else if (PortLost()) {
      return DumpStream::kLost;
    } else if (DeadlinePassed()) {
      return DumpStream::kTimedOut;
    } else if (DeadlineInForce() && counts.blocks > 0 && silentReads == kDumpSilentReads) {
      return DumpStream::kStalled;
    }
  }
  return written ? DumpStream::kComplete : DumpStream::kWriteFailed;
}

}  // namespace kr
