// "Auto Open COM Port": the operator's way into every device function.
#pragma once

namespace kr {

// Finds the device, enters update mode and shows its identity; leaves the connection open.
void OnAutoOpenComPort();

}  // namespace kr
