// Splits what the utility sends into enter and exit tokens and command frames. Items are
// told apart by their first two bytes: the exit token and the GPS upload header share
// their first byte. Anything else is skipped one byte at a time until the stream lines up
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "command_table.h"

namespace krsim {

struct Incoming {
  enum class Kind { kNeedMore, kEnter, kExit, kFrame, kUnknownByte };
  Kind kind = Kind::kNeedMore;
  size_t length = 0;  // bytes the item takes from the front of the input
  const CommandInfo* command = nullptr;
  uint32_t argument = 0;
  uint8_t trailer = 0;
};

// Looks at the front of `input`. Command frames count only in update mode.
Incoming parseIncoming(const std::deque<uint8_t>& input, bool update_mode);

}  // namespace krsim
