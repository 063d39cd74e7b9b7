#include "handlers/connect.h"

#include "identity/identity_exchange.h"
#include "platform/dialog_host.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
void OnAutoOpenComPort() {
  if (!FindDevicePort(kDeviceBaudRate, token::kDeviceBanner)) {
    platform::Dialog().ShowMessage(kNoDevicePort, "Info", platform::MessageOwner::kThisDialog);
    return;
  }
  if (!EnterUpdateMode()) return;
  // The connection stays open for the functions that follow.
  ReadIdentity();
}

}  // namespace kr
