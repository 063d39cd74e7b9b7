// The flash dump stream: after the dump command the device sends its whole flash, read in
// a fixed number of 64-byte blocks.
#pragma once

#include <cstdio>

namespace kr {

inline constexpr int kDumpBlockCount = 65536;
inline constexpr int kDumpBlockSize = 64;

enum class DumpResult { kComplete, kWriteFailed, kLost };

// Makes the 65,536 reads of up to 64 bytes into `file`. A block that arrives short is padded
// with zeros to 64 bytes; an empty read adds nothing. After a failed write the blocks are
// still read, so the device reaches its completion token, but nothing more is written.
// kLost when the port fails meanwhile (the port is left as it is).
DumpResult ReceiveDumpBlocks(std::FILE* file);

}  // namespace kr
