/*
 * Maps the COM list's zero-based selection to a port number and opens that port with the dialog's
 * screen listening, so the open's events reach the screen.
 */
#include "app/handlers/selected_port.h"

#include "app/handlers/dialog_screen.h"
#include "platform/dialog_host.h"
#include "protocol/list_port.h"

namespace kr {

int SelectedComNumber() {
  return platform::Dialog().ComListSelection() + 1;
}

bool OpenSelectedPort() {
  DialogScreenScope screen;
  return OpenListPort(SelectedComNumber());
}

}  // namespace kr
