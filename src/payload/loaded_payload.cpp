/*
 * Shows a payload loader's failure, or the loaded size followed by the upload.
 */
#include "payload/loaded_payload.h"

#include <string>

#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"

namespace kr {

bool ShowPayloadMessage(const char* text) {
  platform::Dialog().ShowMessage(text, nullptr, platform::MessageOwner::kNone);
  return false;
}

void UploadLoadedPayload(UploadKind kind, const char* doneText) {
  platform::Dialog().SetControlText(IDC_PAYLOAD_SIZE, std::to_string(payloadSize));
  // doneText is set only when UploadPayload reports success; otherwise the status control is not
  // touched here.
  if (UploadPayload(kind)) platform::Dialog().SetControlText(IDC_STATUS, doneText);
}

}  // namespace kr
