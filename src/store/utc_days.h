// Calendar days in UTC without the C library's time zone functions (the same in every
// build, Windows included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kr::store::detail {

inline constexpr int64_t kMsPerDay = 86400000;

// "YYYY-MM-DD" of day `days` since 1970-01-01.
std::string DayText(int64_t days);
// Milliseconds since the epoch of "YYYY-MM-DDTHH:MM:SSZ"; none when the text is not one.
std::optional<int64_t> ParseUtcTimestamp(const std::string& text);

}  // namespace kr::store::detail
