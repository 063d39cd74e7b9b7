#include "handlers/connect.h"

#include "identity/identity_exchange.h"
#include "platform/dialog_host.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

// Enters update mode on the port just found and shows the device's identity; the connection
// stays open for the functions that follow.
void ConnectFound(bool found) {
  if (!found) {
    platform::Dialog().ShowMessage(kNoDevicePort, "Info", platform::MessageOwner::kThisDialog);
    return;
  }
  if (!EnterUpdateMode()) return;
  ReadIdentity();
}

}  // namespace

void OnAutoOpenComPort() {
  ConnectFound(FindDevicePort(kDeviceBaudRate, token::kDeviceBanner));
}

void ConnectOnPort(int comNumber) {
  ConnectFound(ProbeDevicePort(comNumber, kDeviceBaudRate, token::kDeviceBanner) ==
               PortProbe::kDevice);
}

}  // namespace kr
