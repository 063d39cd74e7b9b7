// The connection that "Auto Open COM Port" leaves open, and the rule that ends it when the
// dialog closes.
#pragma once

namespace kr {

// Run when the dialog closes: ends the connection to a port that the scan found.
void EndDetectedConnection();

}  // namespace kr
