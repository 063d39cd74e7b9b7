#include "handlers/firmware_upgrade.h"

#include <string>

#include "identity/identity_exchange.h"
#include "payload/firmware_payload.h"
#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"
#include "protocol/upload.h"

namespace kr {

void OnFirmwareUpgrade() {
  if (!ImageSuitsDevice(hwMinor)) return;
  if (!PrepareFirmwarePayload()) return;
  platform::Dialog().SetControlText(control::kPayloadSize, std::to_string(payloadSize));
  UploadPayload(kUploadFirmware);
}

}  // namespace kr
