#include "serial_line.h"

#include <poll.h>

#include <algorithm>

#include "stop_signal.h"

namespace krsim {
namespace {

// While nobody holds the port the master reports a hang-up at once, so it is checked at
// this period instead of being waited on.
constexpr auto kUnheldPoll = std::chrono::milliseconds(5);
// Upper bound of one wait, so a stop request is seen even if no signal interrupts poll.
constexpr int kMaxWaitMs = 50;
// Read size when pacing: 32 bytes are 2.8 ms of line time.
constexpr size_t kPacedReadSlice = 32;
constexpr size_t kReadBuffer = 4096;
// Writes up to this size stay one write when pacing; larger ones go in slices.
constexpr size_t kPacedWriteUnit = 256;
constexpr size_t kPacedWriteSlice = 64;

}  // namespace

SerialLine::SerialLine(PtyLink& link, EventLog& log, bool baud_pace)
    : link_(link), log_(log), baud_pace_(baud_pace) {}

void SerialLine::serviceUntil(TimePoint deadline) {
  while (!stopRequested() && !hung_up_) {
    if (!held_) {
      if (link_.heldOpen()) {
        held_ = true;
        ++sessions_;
        log_.event("open", "port opened by the utility");
        return;
      }
      const TimePoint now = Clock::now();
      if (now >= deadline) return;
      sleepUntil(std::min(deadline, now + kUnheldPoll));
      continue;
    }
    const short events = link_.wait(POLLIN, millisUntil(deadline, kMaxWaitMs));
    if (events & POLLIN) {
      const size_t before = inbox_.size();
      if (!readAvailable()) {
        noteClosed();
        return;
      }
      if (inbox_.size() > before) return;
    }
    if (events & (POLLHUP | POLLERR | POLLNVAL)) {
      noteClosed();
      return;
    }
    if (Clock::now() >= deadline) return;
  }
}

bool SerialLine::readAvailable() {
  uint8_t buffer[kReadBuffer];
  const size_t limit = baud_pace_ ? kPacedReadSlice : sizeof buffer;
  const ssize_t count = link_.read(buffer, limit);
  if (count < 0) return false;
  if (count == 0) return true;
  const auto size = static_cast<size_t>(count);
  if (baud_pace_) sleepUntil(in_pacer_.schedule(size, Clock::now()));
  log_.received(buffer, size);
  inbox_.insert(inbox_.end(), buffer, buffer + size);
  return true;
}

void SerialLine::noteClosed() {
  // What the utility wrote just before closing is still readable (its exit token, say);
  // take it in before dropping everything else that is pending.
  uint8_t buffer[kReadBuffer];
  for (;;) {
    const ssize_t count = link_.read(buffer, sizeof buffer);
    if (count <= 0) break;
    log_.received(buffer, static_cast<size_t>(count));
    inbox_.insert(inbox_.end(), buffer, buffer + count);
  }
  link_.discardPending();
  held_ = false;
  log_.event("close", "port closed by the utility");
}

bool SerialLine::send(const uint8_t* data, size_t size) {
  if (!held_ || hung_up_ || stopRequested()) return false;
  if (!link_.heldOpen()) {
    noteClosed();
    return false;
  }
  const size_t slice =
      (baud_pace_ && size > kPacedWriteUnit) ? kPacedWriteSlice : std::max<size_t>(size, 1);
  size_t done = 0;
  while (done < size) {
    const size_t piece = std::min(slice, size - done);
    if (baud_pace_) sleepUntil(out_pacer_.schedule(piece, Clock::now()));
    size_t written = 0;
    while (written < piece) {
      if (stopRequested()) return false;
      const ssize_t count = link_.write(data + done + written, piece - written);
      if (count < 0) {
        noteClosed();
        return false;
      }
      written += static_cast<size_t>(count);
      if (written == piece) break;
      // The utility is not reading fast enough: wait for room, still taking its bytes.
      const short events = link_.wait(POLLOUT | POLLIN, kMaxWaitMs);
      if ((events & POLLIN) && !readAvailable()) {
        noteClosed();
        return false;
      }
      if (events & (POLLHUP | POLLERR | POLLNVAL)) {
        noteClosed();
        return false;
      }
    }
    done += piece;
  }
  return true;
}

bool SerialLine::pause(Clock::duration duration) {
  const TimePoint deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    if (!held_ || hung_up_ || stopRequested()) return false;
    serviceUntil(deadline);
  }
  return held_ && !hung_up_ && !stopRequested();
}

size_t SerialLine::receiveSome(uint8_t* out, size_t size) {
  while (inbox_.empty()) {
    if (!held_ || hung_up_ || stopRequested()) return 0;
    serviceUntil(Clock::now() + std::chrono::milliseconds(kMaxWaitMs));
  }
  const size_t count = std::min(size, inbox_.size());
  std::copy_n(inbox_.begin(), count, out);
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

void SerialLine::hangUp() {
  link_.close();
  hung_up_ = true;
  held_ = false;
}

}  // namespace krsim
