// "Auto Open COM Port": the operator's way into every device function.
#pragma once

namespace kr {

// What the operator is told.
inline constexpr char kNoDevicePort[] = "Can not get KR device com port ";

// Finds the device, enters update mode and shows its identity; leaves the connection open.
void OnAutoOpenComPort();
// The same on one named port instead of the scan (the command line's --port).
void ConnectOnPort(int comNumber);

}  // namespace kr
