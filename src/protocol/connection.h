// The operator's way into every device function, and the rule that ends it at close.
#pragma once

namespace kr {

// Finds the device, enters update mode and shows its identity; leaves the connection open.
void OnAutoOpenComPort();
// Run when the dialog closes: ends the connection to a port that the scan found.
void EndDetectedConnection();

}  // namespace kr
