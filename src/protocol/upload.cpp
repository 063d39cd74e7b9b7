#include "protocol/upload.h"

#include <cstring>

#include "protocol/events.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/reply_reader.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {

uint8_t PayloadBuffer[kPayloadBufferSize];
int32_t payloadSize = 0;
uint8_t payloadChecksum = 0;

namespace {

constexpr int kChunkSize = 64;

void SendHeader(UploadKind kind) {
  uint32_t size = uint32_t(payloadSize);
  switch (kind) {
    case kUploadVoice:
      SendVoiceHeader(size);
      break;
    case kUploadGps:
      SendGpsHeader(size);
      break;
    case kUploadFirmware:
      SendFirmwareHeader(size);
      break;
  }
}

// Writes the payload in 64-byte chunks, back to back, telling the observer after each.
// False when the port refused a write (the device went away).
bool SendChunks() {
  const int chunkCount = (payloadSize + kChunkSize - 1) / kChunkSize;
  Event sent{EventKind::kChunkSent};
  sent.total = payloadSize;
  for (int i = 0; i < chunkCount; ++i) {
    const int offset = i * kChunkSize;
    const int length = payloadSize - offset < kChunkSize ? payloadSize - offset : kChunkSize;
    std::memcpy(IoBuffer, PayloadBuffer + offset, size_t(length));
    if (WritePort(IoBuffer, length) != length) return false;
    sent.index = i;
    sent.count = length;
    sent.done = offset + length;
    Notify(sent);
  }
  return true;
}

// Reads replies until the completion token; a checksum error anywhere before it counts.
UploadEnd ReadVerdict() {
  bool checksumError = false;
  for (;;) {
    switch (ReadNextReply()) {
      case ReplyRead::kReply:
        break;
      case ReplyRead::kLost:
        return UploadEnd::kLost;
      case ReplyRead::kTimedOut:
        return UploadEnd::kTimedOut;
    }
    if (IoBufferHolds(token::kChecksumError)) checksumError = true;
    if (IoBufferHolds(token::kUpdateOver))
      return checksumError ? UploadEnd::kChecksumError : UploadEnd::kAccepted;
  }
}

}  // namespace

UploadEnd SendPayload(UploadKind kind) {
  // Without a healthy connection no reply could ever come: say so instead of waiting.
  if (PortLost()) {
    ReportConnectionLost();
    return UploadEnd::kLost;
  }
  SendHeader(kind);
  if (!SendChunks()) {
    ReportConnectionLost();
    return UploadEnd::kLost;
  }
  const UploadEnd verdict = ReadVerdict();
  if (verdict == UploadEnd::kLost || verdict == UploadEnd::kTimedOut) return verdict;
  EndUpdateMode();
  if (verdict == UploadEnd::kChecksumError) {
    Notify(EventKind::kChecksumError);
    return verdict;
  }
  if (kind == kUploadFirmware) {
    Notify(EventKind::kProgramming);
    ProgrammingWait(platform::SystemClock());
    Notify(EventKind::kUpgradeFinished);
  }
  return verdict;
}

bool UploadPayload(UploadKind kind) {
  return SendPayload(kind) == UploadEnd::kAccepted;
}

void ResetPayloadBuffer() {
  std::memset(PayloadBuffer, 0, sizeof PayloadBuffer);
  payloadSize = 0;
  payloadChecksum = 0;
}

}  // namespace kr
