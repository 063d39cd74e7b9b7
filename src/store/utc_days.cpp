/*
 * Converts between days since 1970-01-01 and "YYYY-MM-DD" with integer civil-calendar arithmetic
 * over 400-year eras. It also parses a fixed-width UTC timestamp into milliseconds, checking the
 * date by converting it back through DayText.
 */
#include "store/utc_days.h"

#include <cstdio>

namespace kr::store::detail {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (the eras of 400 years repeat).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, so January and February belong to the previous year and a leap
  // day falls last.
  year -= month <= 2;
  // Floor division, so negative years land in the right era.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // Counts from 1 March: 1 May gives (153*2+2)/5 = 61.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01: era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097+135080 =
  // 719468, which gives 0.
  return era * 146097 + dayOfEra - 719468;
}

bool Digits(const std::string& text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string DayText(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const int64_t year = yearOfEra + era * 400 + (month <= 2);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
  return text;
}

std::optional<int64_t> ParseUtcTimestamp(const std::string& text) {
  // 2024-05-01T12:34:56Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
    return std::nullopt;
  // A second of 60 (a leap second) is accepted. Day limits per month are left to the round trip
  // below.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  const int64_t days = DaysFromCivil(year, month, day);
  // 2023-02-29 yields the day of 2023-03-01, whose text differs, so it is refused.
  if (DayText(days) != text.substr(0, 10)) return std::nullopt;  // 31 April and the like
  return days * kMsPerDay + (int64_t(hour) * 3600 + minute * 60 + second) * 1000;
}

}  // namespace kr::store::detail
