#include "protocol/update_mode.h"

#include <cstring>

#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"
#include "protocol/io_buffer.h"
#include "protocol/reply_reader.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr {
namespace {

// Controls that become usable once the device is in update mode.
constexpr int kUpdateModeControls[] = {
    control::kComList,      control::kLedTest,       control::kButtonTest,
    control::kWriteSn,      control::kSetDefaultSn,  control::kFirmwareUpgrade,
    control::kGpsTest,      control::kAdTest,        control::kOneWaveTest,
    control::kKernelSwitch, control::kVibrationTest, control::kIncreaseSn,
};

UpdateModeNotice updateModeNotice = nullptr;

// Copies a token with its zero byte to the start of IoBuffer and writes it.
template <size_t N>
void SendToken(const char (&text)[N]) {
  std::memcpy(IoBuffer, text, N);
  WritePort(IoBuffer, int(N));
}

}  // namespace

void SetUpdateModeNotice(UpdateModeNotice notice) {
  updateModeNotice = notice;
}

bool EnterUpdateMode() {
  SendToken(token::kEnter);
  // Bytes the read does not fill keep 0xFF, which no byte of the answer has, so a short or
  // empty answer fails the comparison without looking at the count.
  constexpr int kAnswerSize = int(sizeof token::kUpdateModeAnswer);
  std::memset(IoBuffer, 0xFF, kAnswerSize);
  ReadPort(IoBuffer, kAnswerSize);
  if (!IoBufferHolds(token::kUpdateModeAnswer)) {
    platform::Dialog().ShowMessage(kCannotEnterUpdateMode, "Info", platform::MessageOwner::kNone);
    SendExit();
    ClosePort();
    return false;
  }
  platform::DialogHost& dialog = platform::Dialog();
  dialog.EnableControl(control::kAutoOpen, false);
  for (int id : kUpdateModeControls) dialog.EnableControl(id, true);
  if (updateModeNotice) updateModeNotice();
  return true;
}

bool WaitUpdateOver() {
  for (;;) {
    if (ReadNextReply() == ReplyRead::kLost) return false;
    if (IoBufferHolds(token::kUpdateOver)) return true;
  }
}

void SendExit() {
  SendToken(token::kExit);
}

void EndUpdateMode() {
  SendExit();
  ClosePort();
}

}  // namespace kr
