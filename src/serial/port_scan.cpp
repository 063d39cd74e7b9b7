/*
 * Probes COM numbers for the device banner. Each probe opens and configures a port, reads once,
 * and keeps the port open only if the banner came. The scan stops at the first banner and records
 * its number in detectedPort.
 */
#include <cstring>

#include "serial/port.h"

namespace kr {
namespace {

constexpr int kBannerReadSize = 32;

// The banner is searched as text: the search ends at the first zero byte received.
bool HoldsBanner(const uint8_t* bytes, int count, const char* banner) {
  // One byte more than the read, all zero, so strstr finds a terminator even when all 32 bytes
  // arrive.
  char text[kBannerReadSize + 1] = {};
  std::memcpy(text, bytes, size_t(count));
  return std::strstr(text, banner) != nullptr;
}

}  // namespace

PortProbe ProbeDevicePort(int comNumber, uint32_t baudRate, const char* banner) {
  // A false result can also mean the line was refused with the port open, so the handle decides
  // whether the open worked.
  const bool lineAccepted = OpenComNumber(comNumber, baudRate);
  if (!portHandle) {
    switch (LastOpenFailure()) {
      case platform::OpenFailure::kMissing:
        return PortProbe::kMissing;
      case platform::OpenFailure::kInUse:
        return PortProbe::kInUse;
      // kNone with no handle is reported as kCannotOpen.
      case platform::OpenFailure::kNone:
      case platform::OpenFailure::kOther:
        break;
    }
    return PortProbe::kCannotOpen;
  }
  uint8_t received[kBannerReadSize];
  const int count = ReadPort(received, kBannerReadSize);
  if (count > 0 && HoldsBanner(received, count, banner))
    return lineAccepted ? PortProbe::kDevice : PortProbe::kDeviceLineRefused;
  ClosePort();
  return PortProbe::kNoBanner;
}

bool FindDevicePort(uint32_t baudRate, const char* banner) {
  // Numbers 0 through 256 inclusive: 257 probes at most.
  for (int n = 0; n <= kHighestScannedPort; ++n) {
    const PortProbe probe = ProbeDevicePort(n, baudRate, banner);
    if (BannerSeen(probe)) {
      detectedPort = n;
      // A banner on a port whose line settings were refused still sets detectedPort, but the
      // result is false.
      return probe == PortProbe::kDevice;
    }
  }
  detectedPort = 0;
  return false;
}

}  // namespace kr
