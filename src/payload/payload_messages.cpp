/*
 * Shows a loader's failure in an ownerless message box; always false.
 */
#include "payload/payload_messages.h"

#include "platform/dialog_host.h"

namespace kr {

bool ShowPayloadMessage(const char* text) {
  platform::Dialog().ShowMessage(text, nullptr, platform::MessageOwner::kNone);
  return false;
}

}  // namespace kr
