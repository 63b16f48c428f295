#pragma once
// Dates for test fixtures, as the host's local time.
#include <ctime>

namespace corvane::testing {

// Local time of a day and hour.
inline std::time_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace corvane::testing
