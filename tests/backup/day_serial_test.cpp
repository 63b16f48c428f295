/*
 * Checks DaySerial, which turns a month, day and year into one 32-bit day number, against fixed
 * values, a day-by-day count and the ends of the 16-bit range.
 */
#include <gtest/gtest.h>

#include "backup/backup.h"

namespace corvane {
namespace {

struct DayCase {
  int month, day, year;
  std::int32_t serial;
};

TEST(DaySerial, KnownDays) {
  // 1900 is no leap year, so 28 February and 1 March are neighbours, 694019 and 694020. Month 13,
  // day 45 of 1997 runs on into 1998: 1 January 1998 is 729755, and 44 days more give 729799.
  const DayCase cases[] = {
      {12, 31, 1996, 729389}, {1, 1, 1997, 729390},   {1, 15, 1997, 729404}, {2, 29, 2000, 730544},
      {3, 1, 2000, 730545},   {2, 28, 1900, 694019},  {3, 1, 1900, 694020},  {1, 1, 1980, 723180},
      {-1, 15, 1997, 729342}, {13, 45, 1997, 729799},
  };
  for (const DayCase& c : cases)
    EXPECT_EQ(DaySerial(c.month, c.day, c.year), c.serial)
        << c.month << "-" << c.day << "-" << c.year;
}

TEST(DaySerial, ConsecutiveDaysAcrossYearsDifferByOne) {
  // Proleptic Gregorian day count plus 365, checked against a plain day-by-day count.
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The count starts from DaySerial's own value, so this test proves the steps only, while
  // KnownDays pins the absolute numbers.
  std::int32_t expected = DaySerial(1, 1, 1600);
  for (int year = 1600; year <= 2400; ++year)
    for (int month = 1; month <= 12; ++month) {
      bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      int days = lengths[month - 1] + (month == 2 && leap);
      for (int day = 1; day <= days; ++day) ASSERT_EQ(DaySerial(month, day, year), expected++);
    }
}

TEST(DaySerial, ExtremeSixteenBitInputsDoNotOverflow) {
  EXPECT_EQ(DaySerial(1, 1, 32767) - DaySerial(12, 31, 32766), 1);
  EXPECT_LT(DaySerial(-32768, -32768, -32768), 0);
  EXPECT_GT(DaySerial(32767, 32767, 32767), 12000000);
}

}  // namespace
}  // namespace corvane
