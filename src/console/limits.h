// How long the command line and the station let each operation take. The device's own
// waits have no end of their own (the dialog waits as long as it takes); every console
// program's call carries one of these limits, so a unit that stops answering fails its step
// with a reason instead of holding its port for good.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "operations/operations.h"

namespace kr::console {

using Seconds = std::chrono::seconds;

// The whole flash, as the dump reads it: 65,536 blocks of 64 bytes.
inline constexpr int64_t kFlashBytes = 65536 * 64;
// Bytes a second at 115200 8N1.
inline constexpr int64_t kLineBytesPerSecond = 11520;

struct TimeLimits {
  std::optional<Seconds> fixed;  // --timeout: this limit for every operation instead

  // Finding the device, entering update mode and reading its identity; an identity write.
  Seconds Connect() const;
  // An upload of `bytes`: twice their time at line rate, and a minute for the rest.
  Seconds Upload(int64_t bytes) const;
  // The whole flash: one and a half times its time at line rate, and a minute.
  Seconds Dump() const;
  // A test that waits for a person (the buttons).
  Seconds PersonTest() const;
  // The automatic run: its tests take seconds each, and the buttons wait for a person.
  Seconds AutoRun(bool withButtons) const;
  // Anything else.
  Seconds Other() const;

 private:
  Seconds Or(Seconds limit) const { return fixed ? *fixed : limit; }
};

// The call of one operation: its observer, and a deadline `limit` from now.
ops::Call CallWithin(Observer* observer, Seconds limit);

}  // namespace kr::console
