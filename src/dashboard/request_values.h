// The values a request or the command line hands the dashboard, checked before any of them
// reaches the store: a serial number, a shift's time range, the address to listen on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kr::dashboard {

// A serial number as the device holds it: 1 to 10 decimal digits, at most 4294967295.
std::optional<int64_t> ParseSerial(const std::string& text);

inline constexpr int64_t kHourMs = 3600 * 1000;
inline constexpr int64_t kDefaultShiftMs = 12 * kHourMs;
inline constexpr int64_t kLongestShiftMs = 31 * 24 * kHourMs;

struct TimeRange {
  int64_t from = 0;  // inclusive, ms since the epoch
  int64_t to = 0;    // exclusive
};

struct TimeRangeOrError {
  std::optional<TimeRange> range;
  std::string error;  // why the request's range is refused
};

// `from` and `to` as the query gave them (ms since the epoch; absent when not given). Without
// `to` the range ends now; without `from` it starts 12 hours before its end. Refused: a value
// that is not a whole number, an end not after the start, a range longer than 31 days.
TimeRangeOrError ParseTimeRange(const std::optional<std::string>& from,
                                const std::optional<std::string>& to, int64_t now);

struct ListenAddress {
  std::string host;
  int port = 0;  // 0: any free port
};

// "HOST:PORT", "[IPV6]:PORT" or a bare "PORT" (on 127.0.0.1).
std::optional<ListenAddress> ParseListenAddress(const std::string& text);

}  // namespace kr::dashboard
