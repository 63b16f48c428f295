// Day numbers: a later date gives a larger number, consecutive days differ by one.
#include <cstdint>

#include "backup/backup.h"

namespace corvane {

namespace {

// Division rounding towards minus infinity, for a positive divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

std::int32_t DaySerial(int month, int day, int year) {
  // 64-bit throughout: the year term alone reaches about 12 million.
  std::int64_t m = month, d = day, y = year;
  std::int64_t n = 365 * y + 31 * (m - 1) + d;
  if (m < 3) {
    // January and February count the leap day of the year before.
    n += FloorDiv(y - 1, 4) - FloorDiv(3 * (FloorDiv(y - 1, 100) + 1), 4);
  } else {
    // Months of 31 days less the surplus of the shorter ones, then this year's leap day.
    n += -FloorDiv(4 * m + 23, 10) + FloorDiv(y, 4) - FloorDiv(3 * (FloorDiv(y, 100) + 1), 4);
  }
  return static_cast<std::int32_t>(n);
}

}  // namespace corvane
