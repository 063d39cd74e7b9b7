#include "payload/gps_payload.h"

#include "payload/payload_message.h"
#include "payload/payload_xor.h"
#include "platform/byte_file.h"
#include "protocol/upload.h"

namespace kr {
bool LoadGpsPayload(const char* fileName) {
  payloadSize = 0;
  payloadChecksum = 0;
  platform::ByteFile file(fileName);
  int64_t length = file.IsOpen() ? file.Length() : -1;
  if (length < 0) return RefuseFile(kUploadGps, fileName, FileProblem::kMissing);
  // The payload buffer holds 1 MiB: a longer file is refused rather than cut short.
  if (length > int64_t(kPayloadBufferSize))
    return RefuseFile(kUploadGps, fileName, FileProblem::kTooLarge);
  if (!file.ReadAll(PayloadBuffer, length))
    return RefuseFile(kUploadGps, fileName, FileProblem::kMissing);
  payloadSize = int32_t(length);
  payloadChecksum = XorOf(PayloadBuffer, length);
  return true;
}

}  // namespace kr
