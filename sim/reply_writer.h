// One reply sequence of the device. The utility reads each token with a read that ends
// 50 ms after the last byte, so consecutive writes of a sequence are kept apart by a
// longer gap. The token faults (--garbage, --split-tokens, --split-at, --no-completion) and
// the noise between replies (--junk, --stray-banner) apply here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "event_log.h"
#include "options.h"
#include "serial_line.h"

namespace krsim {

inline constexpr auto kTokenGap = std::chrono::milliseconds(60);
inline constexpr auto kSplitGap = std::chrono::milliseconds(80);

class ReplyWriter {
 public:
  ReplyWriter(SerialLine& line, EventLog& log, const Options& options);

  // A token (its zero byte included in `size`), reported as "send NAME".
  bool token(const char* text, size_t size, const std::string& name);
  // The completion token "QV Update Over"; with --no-completion nothing is sent.
  bool completion();
  // Data (identity record, DB version, flash), one write after the gap.
  bool data(const uint8_t* bytes, size_t size);
  // Data that continues the previous write without a gap.
  bool more(const uint8_t* bytes, size_t size);
  // Waits while still receiving; false if the port was let go meanwhile.
  bool wait(Clock::duration duration);

 private:
  bool gapBeforeWrite();

  SerialLine& line_;
  EventLog& log_;
  const Options& options_;
  bool wrote_ = false;
};

}  // namespace krsim
