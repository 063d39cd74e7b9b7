/*
 * Opens the operator's COM number at the device rate. When the open or the line settings fail, the
 * observer hears the number.
 */
#include "protocol/list_port.h"

#include "protocol/events.h"
#include "serial/port.h"

namespace kr {

bool OpenListPort(int comNumber) {
  ClosePort();
  if (OpenComNumber(comNumber, kDeviceBaudRate)) return true;
  Event failed{EventKind::kPortOpenFailed};
  failed.number = comNumber;
  Notify(failed);
  return false;
}

}  // namespace kr
