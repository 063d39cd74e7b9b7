// How the payload loaders report a failure: a message box with no owner and the platform's
// default caption.
#pragma once

#include "platform/dialog_host.h"

namespace kr {

// Shows `text`; false, so a loader can return it.
inline bool ShowPayloadMessage(const char* text) {
  platform::Dialog().ShowMessage(text, nullptr, platform::MessageOwner::kNone);
  return false;
}

}  // namespace kr
