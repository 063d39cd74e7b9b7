// One direction of a 115200 baud 8N1 line: ten bit times per byte, 11,520 bytes per second.
// Used by --baud-pace so that uploads and dumps take the time they take on the real cable.
#pragma once

#include <cstddef>

#include "sim_clock.h"

namespace krsim {

class LinePacer {
 public:
  static constexpr double kBytesPerSecond = 11520.0;

  // Returns when `count` bytes handed to the line at `now` have fully passed through it.
  // Bytes that follow the previous ones closely continue the same stream, so per-slice
  // overheads do not add up and the running average stays at the line rate.
  TimePoint schedule(size_t count, TimePoint now);

 private:
  TimePoint free_at_{};
};

}  // namespace krsim
