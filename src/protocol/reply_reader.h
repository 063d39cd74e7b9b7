// Reading the device's 15-byte replies: each read lands at the start of IoBuffer and is
// compared as a whole.
#pragma once

namespace kr {

enum class ReplyRead {
  kReply,     // a read returned bytes: the reply to compare is in IoBuffer
  kLost,      // the port failed or is not open: closed, and the loss reported
  kTimedOut,  // the caller's deadline passed first; the port is left as it is
};

// Reads until a read returns bytes, the port fails, or the deadline in force passes. Without a
// deadline there is no time limit.
ReplyRead ReadNextReply();

}  // namespace kr
