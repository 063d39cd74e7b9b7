// The line as the device firmware sees it: bytes in, bytes out, and whether a PC holds
// the port. Everything received lands in the inbox (and the byte log); nothing is sent
// while nobody holds the port, and whatever is pending when the holder lets go is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "event_log.h"
#include "line_pacer.h"
#include "pty_link.h"
#include "sim_clock.h"

namespace krsim {

class SerialLine {
 public:
  SerialLine(PtyLink& link, EventLog& log, bool baud_pace);

  // Waits until `deadline`, returning earlier when bytes arrive or the port is opened or
  // closed. Reports "open" and "close".
  void serviceUntil(TimePoint deadline);

  bool held() const { return held_; }
  // Counts the times the port was opened, so the device can tell a fresh session.
  uint64_t sessions() const { return sessions_; }

  std::deque<uint8_t>& inbox() { return inbox_; }

  // Writes `size` bytes as one write (large blocks in line-sized slices when pacing).
  // False when the port is not held or a stop was requested; the bytes are then dropped.
  bool send(const uint8_t* data, size_t size);

  // Waits for `duration` while still receiving. False when the port was let go or a stop
  // was requested meanwhile.
  bool pause(Clock::duration duration);

  // Moves up to `size` received bytes into `out`, waiting for at least one. Returns 0 when
  // the port was let go (after what it had sent is used up) or a stop was requested.
  size_t receiveSome(uint8_t* out, size_t size);

  // Drops the master: the holder sees the line hang up.
  void hangUp();

 private:
  // Reads what is there (one line-paced slice when pacing). Returns false when the line
  // turned out to be down.
  bool readAvailable();
  void noteClosed();

  PtyLink& link_;
  EventLog& log_;
  bool baud_pace_;
  bool held_ = false;
  bool hung_up_ = false;
  uint64_t sessions_ = 0;
  std::deque<uint8_t> inbox_;
  LinePacer in_pacer_;
  LinePacer out_pacer_;
};

}  // namespace krsim
