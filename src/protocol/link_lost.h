// The one report for a device that went away while the program waited for it.
#pragma once

namespace kr {

// Ends an exchange whose device has gone: closes the port, then tells the observer
// (kConnectionLost).
void ReportConnectionLost();

}  // namespace kr
