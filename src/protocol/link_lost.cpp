#include "protocol/link_lost.h"

#include "platform/dialog_host.h"
#include "serial/port.h"

namespace kr {
namespace {

unsigned long lossCount = 0;

}  // namespace

void ReportConnectionLost() {
  ClosePort();
  ++lossCount;
  platform::Dialog().ShowMessage(kConnectionLostText, "Info", platform::MessageOwner::kNone);
}

unsigned long ConnectionLossCount() {
  return lossCount;
}

}  // namespace kr
