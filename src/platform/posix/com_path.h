#pragma once

#include <string>

namespace kr::platform {

// The device file behind COM number n: $KR_COM_DIR/COMn when KR_COM_DIR is set, otherwise
// COM1-32 -> /dev/ttyS0-31, COM33-64 -> /dev/ttyUSB0-31, COM65-96 -> /dev/ttyACM0-31.
// Empty when the number has no device.
std::string ComDevicePath(int comNumber);

}  // namespace kr::platform
