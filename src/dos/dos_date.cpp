#include "dos/dos_date.h"

namespace corvane {

void DosDateOf(std::time_t time, int& month, int& day, int& year) {
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr || local.tm_year < 80) {
    month = 1;
    day = 1;
    year = 1980;
    return;
  }
  if (local.tm_year > 207) {
    month = 12;
    day = 31;
    year = 2107;
    return;
  }
  month = local.tm_mon + 1;
  day = local.tm_mday;
  year = local.tm_year + 1900;
}

}  // namespace corvane
