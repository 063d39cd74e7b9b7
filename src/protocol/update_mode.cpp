#include "protocol/update_mode.h"

#include <cstring>

#include "payload/firmware_image.h"
#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"
#include "protocol/io_buffer.h"
#include "protocol/reply_reader.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr char kCannotEnterUpdateMode[] = "Device can not into update mode";

// Controls that become usable once the device is in update mode.
constexpr int kUpdateModeControls[] = {
    IDC_COM_LIST,       IDC_LED_TEST,         IDC_BUTTON_TEST,    IDC_WRITE_SN,
    IDC_SET_DEFAULT_SN, IDC_FIRMWARE_UPGRADE, IDC_GPS_TEST,       IDC_AD_TEST,
    IDC_ONE_WAVE_TEST,  IDC_KERNEL_SWITCH,    IDC_VIBRATION_TEST, IDC_INCREASE_SN,
};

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
    platform::Dialog().ShowMessage(kCannotEnterUpdateMode, "Info", platform::MessageOwner::kNone);
    SendExit();
    ClosePort();
    return false;
  }
  platform::DialogHost& dialog = platform::Dialog();
  dialog.EnableControl(IDC_AUTO_OPEN, false);
  for (int id : kUpdateModeControls) dialog.EnableControl(id, true);
  ShowFirmwareVersion(VersionOccasion::kUpdateMode);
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
