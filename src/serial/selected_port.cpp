/*
 * Opens the dialog's selected COM entry at the device rate. A failure shows a message naming the
 * COM number.
 */
#include <string>

#include "platform/dialog_host.h"
#include "serial/port.h"

namespace kr {
bool OpenSelectedPort() {
  ClosePort();
  int index = platform::Dialog().ComListSelection();
  // The list index is zero-based: index 0 opens COM1.
  if (OpenPort(index, kDeviceBaudRate)) return true;
  platform::Dialog().ShowMessage(kCannotOpenCom + std::to_string(index + 1), nullptr,
                                 platform::MessageOwner::kNone);
  return false;
}

}  // namespace kr
