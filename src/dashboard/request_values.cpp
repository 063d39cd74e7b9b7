/*
 * Checks text from requests and the command line and turns it into a serial, a time range or a
 * listen address. A bad value yields an empty result, or, for the range, a message. Every parser
 * bounds the digit count before std::stoi or std::stoll runs.
 */
#include "dashboard/request_values.h"

#include <limits>

namespace kr::dashboard {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number of at most 18 digits (so it cannot overflow), with an optional minus.
std::optional<int64_t> ParseWhole(const std::string& text) {
  // A lone "-" leaves no digits and is refused, and a leading "+" is refused as a non-digit.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
  const int64_t value = std::stoll(digits);
  return negative ? -value : value;
}

}  // namespace

std::optional<int64_t> ParseSerial(const std::string& text) {
  // Ten digits fit in int64_t, and the upper bound is checked after parsing, so "4294967296" is
  // refused.
  if (!AllDigits(text) || text.size() > 10) return std::nullopt;
  const int64_t value = std::stoll(text);
  if (value > int64_t(std::numeric_limits<uint32_t>::max())) return std::nullopt;
  return value;
}

TimeRangeOrError ParseTimeRange(const std::optional<std::string>& from,
                                const std::optional<std::string>& to, int64_t now) {
  TimeRange range;
  // to is settled first because a missing from is counted back from it, as to minus 12 hours.
  if (to) {
    const auto value = ParseWhole(*to);
    if (!value) return {std::nullopt, "'to' must be milliseconds since the epoch"};
    range.to = *value;
  } else {
    range.to = now;
  }
  if (from) {
    const auto value = ParseWhole(*from);
    if (!value) return {std::nullopt, "'from' must be milliseconds since the epoch"};
    range.from = *value;
  } else {
    range.from = range.to - kDefaultShiftMs;
  }
  if (range.to <= range.from) return {std::nullopt, "'to' must come after 'from'"};
  // With at most 18 digits on each side the difference stays inside int64_t. A span of exactly 31
  // days is allowed.
  if (range.to - range.from > kLongestShiftMs) {
    return {std::nullopt, "the range may cover at most 31 days"};
  }
  return {range, ""};
}

std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
  ListenAddress address{"127.0.0.1", 0};
  std::string port = text;
  // Example: "[::1]:8080" gives close 4, host "::1" and port "8080". "[]:80" is refused by close
  // == 1.
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find("]:");
    if (close == std::string::npos || close == 1) return std::nullopt;
    address.host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
    address.host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // An unbracketed host that holds a colon, as in "::1:80", is refused.
    if (address.host.empty() || address.host.find(':') != std::string::npos) return std::nullopt;
  }
  // This also covers a bare "PORT", whose host stays 127.0.0.1. Five digits reach 99999, hence the
  // range check below.
  if (!AllDigits(port) || port.size() > 5) return std::nullopt;
  address.port = std::stoi(port);
  if (address.port > 65535) return std::nullopt;
  return address;
}

}  // namespace kr::dashboard
