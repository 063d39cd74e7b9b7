/*
 * Writes the device's replies through SerialLine and puts a 60 ms gap before every write except
 * the writer's first, with any --junk or --stray-banner noise inside that gap. token adds the
 * --garbage prefix and the optional split, completion can withhold its token, and data and more
 * send raw bytes with and without the gap. Each method returns false as soon as a send or pause
 * fails, so the caller can abandon the sequence.
 */
#include "reply_writer.h"

#include "wire_protocol.h"

namespace krsim {
namespace {

// Junk that --garbage puts before every token: no zero byte, nothing the utility expects.
constexpr uint8_t kJunk[] = {0xEE, 0x55, 'j', 'u', 'n', 'k', 0x7F};

const uint8_t* bytesOf(const char* text) {
  return reinterpret_cast<const uint8_t*>(text);
}

}  // namespace

ReplyWriter::ReplyWriter(SerialLine& line, EventLog& log, const Options& options)
    : line_(line), log_(log), options_(options) {}

bool ReplyWriter::gapBeforeWrite() {
  if (!wrote_) {
    wrote_ = true;
    return true;
  }
  if (!line_.pause(kTokenGap)) return false;
  // Noise between two replies (--junk, --stray-banner), each a write with a gap after it.
  if (!options_.junk.empty() &&
      !(line_.send(options_.junk.data(), options_.junk.size()) && line_.pause(kTokenGap))) {
    return false;
  }
  if (options_.stray_banner &&
      !(line_.send(bytesOf(wire::kBanner), sizeof wire::kBanner - 1) && line_.pause(kTokenGap))) {
    return false;
  }
  return true;
}

bool ReplyWriter::token(const char* text, size_t size, const std::string& name) {
  if (!gapBeforeWrite()) return false;
  if (options_.garbage) {
    if (!line_.send(kJunk, sizeof kJunk) || !line_.pause(kTokenGap)) return false;
  }
  const uint8_t* bytes = bytesOf(text);
  bool sent = false;
  // With --split-at the split point is that position; otherwise it is half the size, so a 15-byte
  // token goes out as 7 bytes, an 80 ms pause, then 8 bytes.
  const size_t first = options_.split_at ? *options_.split_at : size / 2;
  if ((options_.split_tokens || options_.split_at) && first > 0 && first < size) {
    sent = line_.send(bytes, first) && line_.pause(kSplitGap) &&
           line_.send(bytes + first, size - first);
  } else {
    sent = line_.send(bytes, size);
  }
  if (sent) log_.event("send " + name, "sent " + name);
  return sent;
}

bool ReplyWriter::completion() {
  // Reports success so the caller's sequence continues as if the token had been sent.
  if (!options_.completion) {
    log_.event("send over suppressed", "completion token withheld (--no-completion)");
    return true;
  }
  return token(wire::kUpdateOver, sizeof wire::kUpdateOver, "over");
}

bool ReplyWriter::data(const uint8_t* bytes, size_t size) {
  return gapBeforeWrite() && line_.send(bytes, size);
}

bool ReplyWriter::more(const uint8_t* bytes, size_t size) {
  // Marks a write as done, so a later token or data write still gets its gap even when more came
  // first.
  wrote_ = true;
  return line_.send(bytes, size);
}

bool ReplyWriter::wait(Clock::duration duration) {
  return line_.pause(duration);
}

}  // namespace krsim
