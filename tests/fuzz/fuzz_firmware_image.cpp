// The firmware image checks: what tools/mkimage accepts as a plain release image, and that
// the program, carrying such an image scrambled, unscrambles and validates it alike.
//
// Input: the file offered to mkimage (judged as it is), and the same bytes read as patches
// to a valid plain image (two bytes of offset, one of value each), so the fuzzer reaches the
// marker, version byte and checksum word of a full 64 KiB image.
#include <cstring>
#include <vector>

#include "app/handlers/dialog_screen.h"
#include "app/handlers/firmware_version_line.h"
#include "fuzz_check.h"
#include "payload/firmware_image.h"
#include "payload/firmware_payload.h"
#include "payload/image_layout.h"
#include "platform/dialog_host.h"
#include "platform/recording/recording_dialog_host.h"

namespace {

std::vector<uint8_t> validImage;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kr::ResetFirmwareImage();
  kr::UnscrambleImage();
  validImage.assign(kr::FirmwareImage, kr::FirmwareImage + kr::kImageSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kr::ReleaseImageFault asOffered = kr::CheckReleaseImage(data, size);
  if (size != kr::kImageSize) FUZZ_CHECK(asOffered == kr::ReleaseImageFault::kSize);

  std::vector<uint8_t> image = validImage;
  for (size_t i = 0; i + 3 <= size; i += 3) image[data[i] | data[i + 1] << 8] = data[i + 2];
  const kr::ReleaseImageFault fault = kr::CheckReleaseImage(image.data(), image.size());

  // The program's own checks before an upgrade agree with mkimage's.
  kr::platform::RecordingDialogHost dialog;
  kr::platform::InstallDialogHost(&dialog);
  kr::DialogScreenScope screen;  // what the core tells shows on the dialog
  std::memcpy(kr::FirmwareImage, image.data(), kr::kImageSize);
  const bool uploadable = kr::PrepareFirmwarePayload();
  FUZZ_CHECK(uploadable == (fault == kr::ReleaseImageFault::kNone));
  FUZZ_CHECK(uploadable == dialog.messages.empty());
  kr::FirmwareVersionLine(image[kr::kImageVersionOffset], kr::VersionOccasion::kStartUp);

  // An accepted image, scrambled as mkimage carries it, comes back whole at start-up.
  if (fault == kr::ReleaseImageFault::kNone) {
    std::vector<uint8_t> carried = image;
    kr::image_passes::Scramble(carried.data());
    kr::image_passes::Scramble(carried.data());
    std::memcpy(kr::FirmwareImage, carried.data(), kr::kImageSize);
    kr::UnscrambleImage();
    FUZZ_CHECK(std::memcmp(kr::FirmwareImage, image.data(), kr::kImageSize) == 0);
  }
  kr::platform::InstallDialogHost(nullptr);
  return 0;
}
