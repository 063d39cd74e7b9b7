// The one report for a device that went away while the program waited for it.
#pragma once

namespace kr {

inline constexpr char kConnectionLostText[] =
    "Device connection lost, please check the USB cable and try again ... ";

// Ends an exchange whose device has gone: closes the port, then shows the connection-lost
// message (no owner, caption "Info").
void ReportConnectionLost();

// How many times the loss has been reported in this process, so that a sequence of
// exchanges can tell whether one of them lost the device (and say so only once).
unsigned long ConnectionLossCount();

}  // namespace kr
