// The flash dump stream: after the dump command the device sends its whole flash, read in
// a fixed number of 64-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kr {

inline constexpr int kDumpBlockCount = 65536;
inline constexpr int kDumpBlockSize = 64;
inline constexpr int64_t kWholeFlashSize = int64_t(kDumpBlockCount) * kDumpBlockSize;

enum class DumpStream { kComplete, kWriteFailed, kLost, kTimedOut };

// What arrived: the bytes, the reads that returned bytes, and those that came short.
struct DumpCounts {
  int64_t bytes = 0;
  int blocks = 0;
  int shortBlocks = 0;
};

// Takes one 64-byte block; false when it could not be kept.
using DumpWriter = std::function<bool(const uint8_t* block, size_t size)>;

// Makes the 65,536 reads of up to 64 bytes into `write`. A block that arrives short is padded
// with zeros to 64 bytes; an empty read adds nothing. After a failed write the blocks are
// still read, so the device reaches its completion token, but nothing more is written.
// kLost when the port fails meanwhile (the port is left as it is); kTimedOut when the deadline
// in force passes first. The observer hears kDumpBlock after every block that arrived.
DumpStream ReceiveDumpBlocks(const DumpWriter& write, DumpCounts& counts);

}  // namespace kr
