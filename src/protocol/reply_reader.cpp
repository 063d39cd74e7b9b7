/*
 * Polls for one reply-sized read. After every empty read it checks the port for loss, then the
 * deadline.
 */
#include "protocol/reply_reader.h"

#include "protocol/deadline.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr {

ReplyRead ReadNextReply() {
  for (;;) {
    // Any nonzero count is taken as a reply, even a short one; the caller's token comparison
    // decides.
    if (ReadPort(IoBuffer, int(token::kReplySize)) > 0) return ReplyRead::kReply;
    if (PortLost()) {
      ReportConnectionLost();
      return ReplyRead::kLost;
    }
    if (DeadlinePassed()) return ReplyRead::kTimedOut;
  }
}

}  // namespace kr
