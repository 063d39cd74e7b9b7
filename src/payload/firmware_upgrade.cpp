#include "payload/firmware_upgrade.h"

#include <cstring>
#include <string>

#include "identity/identity_exchange.h"
#include "payload/firmware_image.h"
#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"
#include "protocol/upload.h"

namespace kr {
namespace {

constexpr char kBinFileError[] = "Bin File Error !";
constexpr char kOnlyForRt400[] = "The Firmware update program just for RT-400/401/410/411 device";
constexpr char kOnlyForRt450[] = "The firmware update program just for RT-450/460 device";

// The XOR sent with the image covers bytes 0x0000-0xFF7F: the version byte, the marker and
// the trailer lie outside it.
constexpr size_t kChecksummedBytes = 0xFF80;

constexpr uint8_t kFamilyRt400 = 1;
constexpr uint8_t kFamilyRt450 = 2;

// The hardware-version minor part tells the families apart: 0 and 1 are RT-450/460 boards,
// 2 and more RT-400/401/410/411 boards.
bool ImageSuitsDevice() {
  const bool rt450Board = hwMinor < 2;
  const char* refusal = nullptr;
  if (imageFamily == kFamilyRt400 && rt450Board) refusal = kOnlyForRt400;
  if (imageFamily == kFamilyRt450 && !rt450Board) refusal = kOnlyForRt450;
  if (!refusal) return true;
  platform::Dialog().ShowMessage(refusal, "Info", platform::MessageOwner::kThisDialog);
  return false;
}

}  // namespace

bool PrepareFirmwarePayload() {
  payloadSize = int32_t(kImageSize);
  if (ImageBodySum(FirmwareImage) != ImageChecksumWord(FirmwareImage)) {
    platform::Dialog().ShowMessage(kBinFileError, "Info", platform::MessageOwner::kDialogByTitle);
    return false;
  }
  if (!ImageMarkerReadable(FirmwareImage)) {
    platform::Dialog().ShowMessage(kBinFileError, "Info", platform::MessageOwner::kNone);
    return false;
  }
  // The trailer goes out as zeros; it is cleared in the payload only, so the carried image
  // stays valid for another upgrade in the same run.
  std::memcpy(PayloadBuffer, FirmwareImage, kImageSize);
  std::memset(PayloadBuffer + kImageChecksumOffset, 0, kImageTrailerSize);
  uint8_t checksum = 0;
  for (size_t i = 0; i < kChecksummedBytes; ++i) checksum ^= PayloadBuffer[i];
  payloadChecksum = checksum;
  return true;
}

void OnFirmwareUpgrade() {
  if (!ImageSuitsDevice()) return;
  if (!PrepareFirmwarePayload()) return;
  platform::Dialog().SetControlText(IDC_PAYLOAD_SIZE, std::to_string(payloadSize));
  UploadPayload(kUploadFirmware);
}

}  // namespace kr
