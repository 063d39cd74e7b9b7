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

enum class DumpStream {
  kComplete,     // every read was made
  kWriteFailed,  // every read was made, but a block could not be kept
  kLost,         // the port failed (left as it is)
  kTimedOut,     // the deadline in force passed
  kStalled,      // under a deadline: the device went silent before the whole flash came
};

// Under a deadline, this many empty reads in a row after the first block end the stream: the
// device has stopped sending (its flash is smaller, or it sent its completion token early).
inline constexpr int kDumpSilentReads = 3;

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
// in force passes first; kStalled as kDumpSilentReads says. The observer hears kDumpBlock
// after every block that arrived.
DumpStream ReceiveDumpBlocks(const DumpWriter& write, DumpCounts& counts);

}  // namespace kr
