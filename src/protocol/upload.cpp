#include "protocol/upload.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dialog_host.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/reply_reader.h"
#include "protocol/status_line.h"
#include "protocol/tokens.h"
#include "protocol/transfer_progress.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {

uint8_t PayloadBuffer[kPayloadBufferSize];
int32_t payloadSize = 0;
uint8_t payloadChecksum = 0;

namespace {

constexpr int kChunkSize = 64;
constexpr char kErasingText[] = " Erase Falsh ..... wait please";
constexpr char kPageSuffix[] = " page";
constexpr char kProgrammingText[] = "Programming Firmware, Please wait ...";
constexpr char kFinishCaption[] = "Update Kernel Code";
constexpr int kUpgradedExitStatus = 1;

ProcessExit processExit = std::exit;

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

// Writes the payload in 64-byte chunks, back to back, reporting progress after each full
// chunk. False when the port refused a write (the device went away).
bool SendChunks() {
  const int chunkCount = (payloadSize + kChunkSize - 1) / kChunkSize;
  for (int i = 0; i < chunkCount; ++i) {
    const int offset = i * kChunkSize;
    const int length = payloadSize - offset < kChunkSize ? payloadSize - offset : kChunkSize;
    std::memcpy(IoBuffer, PayloadBuffer + offset, size_t(length));
    if (WritePort(IoBuffer, length) != length) return false;
    // The short last chunk gets no status text.
    if (length == kChunkSize)
      ShowStatus(i < 2 ? std::string(kErasingText) : std::to_string(i) + kPageSuffix);
    ReportTransfer(TransferKind::kUpload, offset + length, payloadSize);
  }
  return true;
}

enum class Verdict { kAccepted, kChecksumError, kLost };

// Reads replies until the completion token; a checksum error anywhere before it counts.
Verdict ReadVerdict() {
  bool checksumError = false;
  for (;;) {
    if (ReadNextReply() == ReplyRead::kLost) return Verdict::kLost;
    if (IoBufferHolds(token::kChecksumError)) checksumError = true;
    if (IoBufferHolds(token::kUpdateOver))
      return checksumError ? Verdict::kChecksumError : Verdict::kAccepted;
  }
}

}  // namespace

void SetProcessExit(ProcessExit exitFunction) {
  processExit = exitFunction ? exitFunction : std::exit;
}

bool UploadPayload(UploadKind kind) {
  // Without a healthy connection no reply could ever come: say so instead of waiting.
  if (PortLost()) {
    ReportConnectionLost();
    return false;
  }
  SendHeader(kind);
  if (!SendChunks()) {
    ReportConnectionLost();
    return false;
  }
  const Verdict verdict = ReadVerdict();
  if (verdict == Verdict::kLost) return false;
  EndUpdateMode();
  if (verdict == Verdict::kChecksumError) {
    platform::Dialog().ShowMessage(kChecksumErrorText, nullptr, platform::MessageOwner::kNone);
    return false;
  }
  if (kind == kUploadFirmware) {
    ShowStatus(kProgrammingText);
    ProgrammingWait(platform::SystemClock());
    platform::Dialog().ShowMessage(kFinishText, kFinishCaption, platform::MessageOwner::kNone);
    processExit(kUpgradedExitStatus);
  }
  return true;
}

void ResetPayloadBuffer() {
  std::memset(PayloadBuffer, 0, sizeof PayloadBuffer);
  payloadSize = 0;
  payloadChecksum = 0;
}

}  // namespace kr
