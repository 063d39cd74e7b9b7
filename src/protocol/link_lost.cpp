#include "protocol/link_lost.h"

#include "platform/dialog_host.h"

namespace kr {
namespace {

unsigned long lossCount = 0;

}  // namespace

void ReportConnectionLost() {
  ++lossCount;
  platform::Dialog().ShowMessage(kConnectionLostText, "Info", platform::MessageOwner::kNone);
}

unsigned long ConnectionLossCount() {
  return lossCount;
}

}  // namespace kr
