#include "payload/firmware_payload.h"

#include <cstring>

#include "payload/firmware_image.h"
#include "payload/payload_xor.h"
#include "platform/dialog_host.h"
#include "protocol/upload.h"

namespace kr {
namespace {

// The XOR sent with the image covers bytes 0x0000-0xFF7F: the version byte, the marker and
// the trailer lie outside it.
constexpr size_t kChecksummedBytes = 0xFF80;

constexpr uint8_t kFamilyRt400 = 1;
constexpr uint8_t kFamilyRt450 = 2;

}  // namespace

// The hardware-version minor part tells the families apart: 0 and 1 are RT-450/460 boards,
// 2 and more RT-400/401/410/411 boards. Any other family byte turns the check off.
bool ImageSuitsDevice(uint8_t hwMinor) {
  const bool rt450Board = hwMinor < 2;
  const char* refusal = nullptr;
  if (imageFamily == kFamilyRt400 && rt450Board) refusal = kOnlyForRt400;
  if (imageFamily == kFamilyRt450 && !rt450Board) refusal = kOnlyForRt450;
  if (!refusal) return true;
  platform::Dialog().ShowMessage(refusal, "Info", platform::MessageOwner::kThisDialog);
  return false;
}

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
  payloadChecksum = XorOf(PayloadBuffer, kChecksummedBytes);
  return true;
}

}  // namespace kr
