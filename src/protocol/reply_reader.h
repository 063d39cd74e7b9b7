// Reading the device's 15-byte replies: each read lands at the start of IoBuffer and is
// compared as a whole.
#pragma once

namespace kr {

enum class ReplyRead { kReply, kLost };

// Reads until a read returns bytes (a reply, to be compared in IoBuffer), or until the port
// fails or is not open (kLost: the port is then closed and the loss reported to the operator). No
// time limit otherwise.
ReplyRead ReadNextReply();

}  // namespace kr
