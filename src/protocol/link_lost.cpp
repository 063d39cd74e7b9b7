/*
 * Closes the port first, then tells the observer that the device is gone.
 */
#include "protocol/link_lost.h"

#include "protocol/events.h"
#include "serial/port.h"

namespace kr {

void ReportConnectionLost() {
  ClosePort();
  Notify(EventKind::kConnectionLost);
}

}  // namespace kr
