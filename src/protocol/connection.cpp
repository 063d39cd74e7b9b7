#include "protocol/connection.h"

#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {

void EndDetectedConnection() {
  // Also runs when an earlier exchange already closed the port: the write then ends at once.
  if (detectedPort != 0) EndUpdateMode();
}

}  // namespace kr
