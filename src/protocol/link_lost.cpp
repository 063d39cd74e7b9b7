#include "protocol/link_lost.h"

#include "platform/dialog_host.h"

namespace kr {

void ReportConnectionLost() {
  platform::Dialog().ShowMessage(kConnectionLostText, "Info", platform::MessageOwner::kNone);
}

}  // namespace kr
