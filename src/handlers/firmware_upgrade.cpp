/*
 * Checks the carried image against the hardware minor kept from the last valid identity read,
 * prepares the payload, then uploads it.
 */
#include "handlers/firmware_upgrade.h"

#include "handlers/payload_uploads.h"
#include "identity/identity_exchange.h"
#include "payload/firmware_payload.h"

namespace kr {

void OnFirmwareUpgrade() {
  if (!ImageSuitsDevice(hwMinor)) return;
  if (!PrepareFirmwarePayload()) return;
  UploadLoadedPayload(kUploadFirmware, nullptr);
}

}  // namespace kr
