#include "protocol/update_mode.h"

#include <cstring>

#include "protocol/events.h"
#include "protocol/io_buffer.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr {
namespace {

// Copies a token with its zero byte to the start of IoBuffer and writes it.
template <size_t N>
void SendToken(const char (&text)[N]) {
  std::memcpy(IoBuffer, text, N);
  WritePort(IoBuffer, int(N));
}

}  // namespace

bool EnterUpdateMode() {
  SendToken(token::kEnter);
  // Bytes the read does not fill keep 0xFF, which no byte of the answer has, so a short or
  // empty answer fails the comparison without looking at the count.
  constexpr int kAnswerSize = int(sizeof token::kUpdateModeAnswer);
  std::memset(IoBuffer, 0xFF, kAnswerSize);
  ReadPort(IoBuffer, kAnswerSize);
  if (!IoBufferHolds(token::kUpdateModeAnswer)) {
    Notify(EventKind::kUpdateModeRefused);
    SendExit();
    ClosePort();
    return false;
  }
  Notify(EventKind::kUpdateModeEntered);
  return true;
}

ReplyRead WaitForUpdateOver() {
  for (;;) {
    const ReplyRead read = ReadNextReply();
    if (read != ReplyRead::kReply) return read;
    if (IoBufferHolds(token::kUpdateOver)) return ReplyRead::kReply;
  }
}

bool WaitUpdateOver() {
  return WaitForUpdateOver() == ReplyRead::kReply;
}

void SendExit() {
  SendToken(token::kExit);
}

void EndUpdateMode() {
  SendExit();
  ClosePort();
}

}  // namespace kr
