// The one message for a device that went away during an exchange.
#pragma once

namespace kr {

inline constexpr char kConnectionLostText[] =
    "Device connection lost, please check the USB cable and try again ... ";

}  // namespace kr
