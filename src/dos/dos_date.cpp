/*
 * Converts between host times and FAT's packed words, in local time. Both outward conversions pass
 * through LocalWithin, so neither meets a year the seven-bit field cannot hold; the way back
 * leaves normalising to mktime.
 */
#include "dos/dos_date.h"

namespace corvane {

namespace {

// The local time, held to the years a FAT date can hold.
std::tm LocalWithin(std::time_t time) {
  std::tm local{};
  // A failed conversion also ends up as 1 January 1980.
  if (::localtime_r(&time, &local) == nullptr || local.tm_year < 80) {
    local = std::tm{};
    local.tm_year = 80;
    local.tm_mday = 1;
  } else if (local.tm_year > 207) {
    local = std::tm{};
    local.tm_year = 207;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
  }
  return local;
}

}  // namespace

void DosDateOf(std::time_t time, int& month, int& day, int& year) {
  std::tm local = LocalWithin(time);
  month = local.tm_mon + 1;
  day = local.tm_mday;
  year = local.tm_year + 1900;
}

void PackDosTime(std::time_t time, std::uint16_t& dosTime, std::uint16_t& dosDate) {
  std::tm local = LocalWithin(time);
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  // 13:45:59 packs as 13 << 11 | 45 << 5 | 29 = 0x6DBD and unpacks as 13:45:58.
  dosTime = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
  dosDate = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                       local.tm_mday);
}

std::time_t UnpackDosTime(std::uint16_t dosTime, std::uint16_t dosDate) {
  std::tm local{};
  local.tm_year = 80 + (dosDate >> 9);
  // A zero date word gives month -1 and day 0, which mktime turns into 30 November 1979.
  local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  local.tm_mday = dosDate & 0x1F;
  local.tm_hour = dosTime >> 11;
  local.tm_min = (dosTime >> 5) & 0x3F;
  local.tm_sec = (dosTime & 0x1F) * 2;
  // Lets mktime work out whether daylight saving applied.
  local.tm_isdst = -1;
  std::time_t time = std::mktime(&local);
  return time == static_cast<std::time_t>(-1) ? 0 : time;
}

}  // namespace corvane
