/*
 * Each click handler loads its payload and, only when loading succeeds, shows the payload's size
 * and uploads it. The done text appears only after UploadPayload reports success.
 */
#include "handlers/payload_uploads.h"

#include <string>

#include "payload/gps_payload.h"
#include "payload/voice_payload.h"
#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"
#include "protocol/status_line.h"
#include "protocol/upload.h"

namespace kr {

void UploadLoadedPayload(UploadKind kind, const char* doneText) {
  // Reads the global payloadSize, so a load or prepare step must come before this.
  platform::Dialog().SetControlText(control::kPayloadSize, std::to_string(payloadSize));
  if (UploadPayload(kind) && doneText) ShowStatus(doneText);
}

void OnUpdateWaveFiles() {
  if (LoadVoicePayload()) UploadLoadedPayload(kUploadVoice, kWaveDone);
}

void OnWriteGpsSample() {
  WriteGpsSampleFile(kGpsFileName);
}

void WriteGpsSampleFile(const char* fileName) {
  if (LoadGpsPayload(fileName)) UploadLoadedPayload(kUploadGps, kGpsDone);
}

}  // namespace kr
