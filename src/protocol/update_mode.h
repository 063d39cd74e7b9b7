// Opening, waiting on and closing an update-mode exchange with the device.
#pragma once

namespace kr {

// Sends the enter token and checks the 10-byte answer. On failure: message, exit token,
// port closed, false.
bool EnterUpdateMode();
// Reads until the completion token. False only when the connection is lost meanwhile
// (reported to the operator).
bool WaitUpdateOver();
void SendExit();
void EndUpdateMode();

}  // namespace kr
