#include <cstring>

#include "serial/port.h"

namespace kr {
namespace {

constexpr int kHighestScannedPort = 256;
constexpr int kBannerReadSize = 32;

// The banner is searched as text: the search ends at the first zero byte received.
bool HoldsBanner(const uint8_t* bytes, int count, const char* banner) {
  char text[kBannerReadSize + 1] = {};
  std::memcpy(text, bytes, size_t(count));
  return std::strstr(text, banner) != nullptr;
}

}  // namespace

bool FindDevicePort(uint32_t baudRate, const char* banner) {
  for (int n = 0; n <= kHighestScannedPort; ++n) {
    bool lineAccepted = OpenComNumber(n, baudRate);
    if (!portHandle) continue;
    uint8_t received[kBannerReadSize];
    int count = ReadPort(received, kBannerReadSize);
    if (count > 0 && HoldsBanner(received, count, banner)) {
      detectedPort = n;
      return lineAccepted;
    }
    ClosePort();
  }
  detectedPort = 0;
  return false;
}

}  // namespace kr
