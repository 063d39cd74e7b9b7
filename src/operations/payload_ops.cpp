// The carried firmware, voice prompts and GPS samples into the device over the open connection.
#include "identity/identity_exchange.h"
#include "operations/operation_scope.h"
#include "payload/firmware_image.h"
#include "payload/firmware_payload.h"
#include "payload/gps_payload.h"
#include "payload/image_layout.h"
#include "payload/voice_payload.h"
#include "protocol/upload.h"

namespace kr::ops {
namespace {

// Passes every event on to the caller's observer and keeps the last one of `kind`, so the
// result can say what a lower layer refused (a file by its name, the image's check).
class LastEvent final : public Observer {
 public:
  LastEvent(EventKind kind, Observer* next) : seen{kind}, next_(next) {}
  void OnEvent(const Event& event) override {
    if (event.kind == seen.kind) seen = event;
    if (next_) next_->OnEvent(event);
  }
  Event seen;

 private:
  Observer* next_;
};

Result Upload(UploadKind kind) {
  Event prepared{EventKind::kPayloadPrepared};
  prepared.total = payloadSize;
  Notify(prepared);
  Result result;
  switch (SendPayload(kind)) {
    case UploadEnd::kAccepted:
      return result;
    case UploadEnd::kChecksumError:
      return WithOutcome(result, Outcome::kChecksumError);
    case UploadEnd::kLost:
      return WithOutcome(result, Outcome::kConnectionLost);
    case UploadEnd::kTimedOut:
      return TimedOut(result);
  }
  return result;
}

// Loads a payload with `load`; a refused file ends the operation naming it.
template <class Load>
Result LoadAndUpload(const Call& call, UploadKind kind, Load load) {
  LastEvent refusal(EventKind::kFileRefused, call.observer);
  OperationScope scope({&refusal, call.deadline});
  if (!load()) {
    Result result;
    result.file = refusal.seen.text;
    result.fileProblem = refusal.seen.file;
    return WithOutcome(result, Outcome::kFileError);
  }
  return Upload(kind);
}

}  // namespace

void UnpackCarriedImage() {
  UnscrambleImage();
}

uint8_t CarriedFirmwareVersion() {
  return FirmwareImage[kImageVersionOffset];
}

uint8_t CarriedImageFamily() {
  return imageFamily;
}

Result UpgradeFirmware(const Call& call) {
  LastEvent refusal(EventKind::kImageRefused, call.observer);
  OperationScope scope({&refusal, call.deadline});
  Result result;
  result.imageFamily = imageFamily;
  if (!ImageSuitsDevice(hwMinor)) return WithOutcome(result, Outcome::kWrongDeviceFamily);
  if (!PrepareFirmwarePayload()) {
    result.image = refusal.seen.image;
    return WithOutcome(result, Outcome::kImageInvalid);
  }
  return Upload(kUploadFirmware);
}

Result UploadVoice(const std::string& folder, const Call& call) {
  return LoadAndUpload(call, kUploadVoice, [&] { return LoadVoicePayload(folder); });
}

Result UploadGpsSamples(const std::string& file, const Call& call) {
  return LoadAndUpload(call, kUploadGps, [&] { return LoadGpsPayload(file.c_str()); });
}

}  // namespace kr::ops
