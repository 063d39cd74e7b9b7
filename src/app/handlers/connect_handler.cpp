/*
 * Runs the connect operation with a default-constructed first argument and the dialog's call; of
 * its outcomes, only kNoDevice gets a message box here, owned by this dialog.
 */
#include "app/handlers/connect_handler.h"

#include "app/handlers/dialog_screen.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kNoDevicePort[] = "Can not get KR device com port ";

}  // namespace

void OnAutoOpenComPort() {
  const ops::ConnectResult result = ops::Connect({}, DialogCall());
  if (result.outcome == ops::Outcome::kNoDevice)
    platform::Dialog().ShowMessage(kNoDevicePort, "Info", platform::MessageOwner::kThisDialog);
}

}  // namespace kr
