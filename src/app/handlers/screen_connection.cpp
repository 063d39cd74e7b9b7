// The connection's events on screen: ports, update mode, a lost device, the identity read.
#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/firmware_version_line.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/status_line.h"
#include "identity/record_fields.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kCannotOpenCom[] = "Can not Open COM";
constexpr char kCannotEnterUpdateMode[] = "Device can not into update mode";
constexpr char kNoDeviceInfo[] = "Non Device info ";
constexpr char kDbVersionPrefix[] = "DB Ver :";
constexpr char kSerialLinePrefix[] = "Serial Number : ";

// Controls that become usable once the device is in update mode.
constexpr int kUpdateModeControls[] = {
    control::kComList,      control::kLedTest,       control::kButtonTest,
    control::kWriteSn,      control::kSetDefaultSn,  control::kFirmwareUpgrade,
    control::kGpsTest,      control::kAdTest,        control::kOneWaveTest,
    control::kKernelSwitch, control::kVibrationTest, control::kIncreaseSn,
};

// Messages from the connection events have no owner window, unlike the click handlers' own boxes,
// which belong to this dialog.
void ShowInfo(const std::string& text, const char* caption = "Info") {
  platform::Dialog().ShowMessage(text, caption, platform::MessageOwner::kNone);
}

// Fills every service field from the record read off the device, then the separate serial line
// with the number in decimal after its prefix.
void ShowRecord(const IdentityRecord& record) {
  platform::DialogHost& dialog = platform::Dialog();
  for (const RecordFieldInfo& field : kRecordFields)
    dialog.SetControlText(field.control, RecordFieldText(record, field.field));
  dialog.SetControlText(control::kSerialLine,
                        kSerialLinePrefix + std::to_string(record.serialNumber));
}

}  // namespace

bool ShowConnectionEvent(const Event& event) {
  platform::DialogHost& dialog = platform::Dialog();
  switch (event.kind) {
    case EventKind::kPortOpenFailed:
      // The port number follows the text directly, so port 3 gives "Can not Open COM3"; the
      // caption passed is null.
      ShowInfo(kCannotOpenCom + std::to_string(event.number), nullptr);
      return true;
    case EventKind::kUpdateModeEntered:
      // Auto open is disabled and the device functions are enabled, then the status line shows the
      // carried firmware's version with the update-mode suffix.
      dialog.EnableControl(control::kAutoOpen, false);
      for (int id : kUpdateModeControls) dialog.EnableControl(id, true);
      ShowFirmwareVersion(VersionOccasion::kUpdateMode);
      return true;
    case EventKind::kUpdateModeRefused:
      ShowInfo(kCannotEnterUpdateMode);
      return true;
    case EventKind::kConnectionLost:
      ShowInfo(kConnectionLostText);
      return true;
    case EventKind::kIdentityRead:
      // The event's record pointer is dereferenced without a check, so an identity-read event must
      // carry one.
      ShowRecord(*event.record);
      return true;
    case EventKind::kNoIdentityRecord:
      ShowStatus(kNoDeviceInfo);
      return true;
    case EventKind::kDbVersionRead:
      // The version text comes from the event and follows the prefix with no space between.
      dialog.SetControlText(control::kDbVersion, kDbVersionPrefix + event.text);
      return true;
    default:
      // Any other event is left to the transfer and test parts, which DialogScreen asks next.
      return false;
  }
}

}  // namespace kr
