#include "station/utc_time.h"

#include <ctime>

namespace kr::station {

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  // Only the station's main thread asks, so the shared result of gmtime is safe here.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  return text;
}

}  // namespace kr::station
