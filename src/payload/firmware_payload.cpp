#include "payload/firmware_payload.h"

#include <cstring>

#include "payload/firmware_image.h"
#include "payload/payload_xor.h"
#include "protocol/events.h"
#include "protocol/upload.h"

namespace kr {
namespace {

// The XOR sent with the image covers bytes 0x0000-0xFF7F: the version byte, the marker and
// the trailer lie outside it.
constexpr size_t kChecksummedBytes = 0xFF80;

void RefuseImage(ImageProblem problem) {
  Event refused{EventKind::kImageRefused};
  refused.image = problem;
  Notify(refused);
}

}  // namespace

// The hardware-version minor part tells the families apart: 0 and 1 are RT-450/460 boards,
// 2 and more RT-400/401/410/411 boards. Any other family byte turns the check off.
bool ImageSuitsDevice(uint8_t hwMinor) {
  const bool rt450Board = hwMinor < 2;
  const bool suits =
      !(imageFamily == kFamilyRt400 && rt450Board) && !(imageFamily == kFamilyRt450 && !rt450Board);
  if (suits) return true;
  Event refused{EventKind::kWrongFamily};
  refused.number = imageFamily;
  Notify(refused);
  return false;
}

bool PrepareFirmwarePayload() {
  payloadSize = int32_t(kImageSize);
  if (ImageBodySum(FirmwareImage) != ImageChecksumWord(FirmwareImage)) {
    RefuseImage(ImageProblem::kChecksum);
    return false;
  }
  if (!ImageMarkerReadable(FirmwareImage)) {
    RefuseImage(ImageProblem::kMarker);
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
