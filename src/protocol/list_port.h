// The port the operator chose in the COM list, as the GPS test and the automatic run open it.
#pragma once

namespace kr {

// Closes any port and opens COM `comNumber` at 115200 baud. On failure the observer hears
// kPortOpenFailed with the number.
bool OpenListPort(int comNumber);

}  // namespace kr
