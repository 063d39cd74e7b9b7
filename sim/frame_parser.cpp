/*
 * Decides what the front of the inbox holds without consuming it: a whole enter or exit token, a
 * whole command frame, a need for more bytes, or a single byte to skip. Tokens are recognised in
 * any mode, command frames only in update mode.
 */
#include "frame_parser.h"

#include "wire_protocol.h"

namespace krsim {
namespace {

struct FixedToken {
  const char* text;
  size_t size;  // with the zero byte
  Incoming::Kind kind;
};

constexpr FixedToken kTokens[] = {
    {wire::kEnter, sizeof wire::kEnter, Incoming::Kind::kEnter},
    {wire::kExit, sizeof wire::kExit, Incoming::Kind::kExit},
};

uint8_t byteOf(const char* text, size_t i) {
  return static_cast<uint8_t>(text[i]);
}

Incoming make(Incoming::Kind kind, size_t length) {
  Incoming item;
  item.kind = kind;
  item.length = length;
  return item;
}

}  // namespace

Incoming parseIncoming(const std::deque<uint8_t>& input, bool update_mode) {
  if (input.empty()) return make(Incoming::Kind::kNeedMore, 0);
  // A lone byte waits for more input only if a token could start with it, or, in update mode, a
  // command could.
  if (input.size() == 1) {
    bool could_start = update_mode && anyCommandStartsWith(input[0]);
    for (const FixedToken& token : kTokens) could_start |= input[0] == byteOf(token.text, 0);
    if (could_start) return make(Incoming::Kind::kNeedMore, 0);
    return make(Incoming::Kind::kUnknownByte, 1);
  }

  for (const FixedToken& token : kTokens) {
    if (input[0] != byteOf(token.text, 0) || input[1] != byteOf(token.text, 1)) continue;
    for (size_t i = 2; i < token.size; ++i) {
      // A token whose first two bytes matched but that is still incomplete waits for more; a later
      // mismatch skips only the first byte.
      if (i >= input.size()) return make(Incoming::Kind::kNeedMore, 0);
      if (input[i] != byteOf(token.text, i)) return make(Incoming::Kind::kUnknownByte, 1);
    }
    return make(token.kind, token.size);
  }

  const CommandInfo* command = update_mode ? findCommand(input[0], input[1]) : nullptr;
  if (command == nullptr) return make(Incoming::Kind::kUnknownByte, 1);
  if (input.size() < wire::kFrameSize) {
    return make(Incoming::Kind::kNeedMore, 0);
  }
  Incoming frame = make(Incoming::Kind::kFrame, wire::kFrameSize);
  frame.command = command;
  // The argument is little-endian: bytes 00 10 00 00 give 4096.
  for (int i = 0; i < 4; ++i) frame.argument |= static_cast<uint32_t>(input[2 + i]) << (8 * i);
  frame.trailer = input[6];
  return frame;
}

}  // namespace krsim
