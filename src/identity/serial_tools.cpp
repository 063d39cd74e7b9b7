#include "identity/serial_tools.h"

#include <string>

#include "identity/parse_decimal.h"
#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"

namespace kr {
namespace {

constexpr size_t kSerialFieldRoom = 31;

}  // namespace

void OnIncreaseSn() {
  platform::DialogHost& dialog = platform::Dialog();
  const std::string text = dialog.GetControlText(control::kSerialNumber, kSerialFieldRoom);
  uint32_t serial = 0;
  if (!ParseDecimal(text.data(), text.size(), serial)) {
    dialog.ShowMessage(kSerialNumberError, "Info", platform::MessageOwner::kThisDialog);
    return;
  }
  dialog.SetControlText(control::kSerialNumber,
                        std::to_string(uint32_t(serial + 1)));  // wraps to 0
  // The next device's GPS test starts with an empty window.
  dialog.SetControlText(control::kGpsText, "");
}

}  // namespace kr
