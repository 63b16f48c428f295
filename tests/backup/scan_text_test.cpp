/*
 * Tests the helpers that read a save date, write today's date, format the totals and work out the
 * file limit. They are called directly, without the dialog or a search. Only the test of today's
 * date needs a fake host, for its clock.
 */
#include <gtest/gtest.h>

#include "backup/backup.h"
#include "backup/scan.h"
#include "support/fake_host.h"

namespace corvane {
namespace {

TEST(SaveDate, AcceptedForms) {
  struct Case {
    const char* text;
    int month, day, year;
  };
  // The year is added to 1900 when short: 05 gives 1905 and a missing year 1900. In 1-15--97 the
  // second dash is a minus sign, and 1900 - 97 is 1803.
  const Case cases[] = {
      {"1/15/97", 1, 15, 1997},   {"01-15-1997", 1, 15, 1997}, {"1-15-05", 1, 15, 1905},
      {"13-45-97", 13, 45, 1997}, {"1-15-97-3", 1, 15, 1997},  {"1-15-", 1, 15, 1900},
      {"--", 0, 0, 1900},         {"1/15-1997", 1, 15, 1997},  {"1-15--97", 1, 15, 1803},
  };
  for (const Case& c : cases) {
    std::int32_t serial = 0;
    ASSERT_TRUE(ParseSaveDate(c.text, serial)) << c.text;
    EXPECT_EQ(serial, DaySerial(c.month, c.day, c.year)) << c.text;
  }
}

TEST(SaveDate, MalformedForms) {
  // Besides wrong separators and letters, these include numbers beyond 16 bits, such as 99999,
  // 40000 and -40000.
  for (const char* text : {"1-15", "JAN-15-97", "", " 1-15-97", "1.15.97", "12-31-40000",
                           "99999-1-97", "1-99999-97", "12-31--40000"}) {
    // The 7 is a marker: a failed parse must leave the caller's value alone.
    std::int32_t serial = 7;
    EXPECT_FALSE(ParseSaveDate(text, serial)) << text;
    EXPECT_EQ(serial, 7) << text;
  }
}

TEST(SaveDate, TodayFromTheProgramClock) {
  testing::FakeHost host;
  std::tm day{};
  day.tm_year = 1997 - 1900;
  day.tm_mon = 0;
  day.tm_mday = 5;
  // Noon, with tm_isdst at -1 so that mktime works out daylight saving itself, keeps the clock
  // well inside the day.
  day.tm_hour = 12;
  day.tm_isdst = -1;
  host.clock = static_cast<double>(std::mktime(&day));
  EXPECT_EQ(TodayText(), "01-05-1997");
}

TEST(Totals, GroupedFields) {
  struct Case {
    double value;
    int width;
    const char* text;
  };
  // A number too wide for its field is written in full behind a percent sign: 123,456 takes seven
  // places, not six.
  const Case cases[] = {
      {0, 6, "     0"},
      {1234, 6, " 1,234"},
      {99999, 6, "99,999"},
      {123456, 6, "%123,456"},
      {5678901, 11, "  5,678,901"},
      {999, 11, "        999"},
      {1234567890123, 11, "%1,234,567,890,123"},
      {1000, 6, " 1,000"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupedNumber(c.value, c.width), c.text) << c.value;
}

TEST(Totals, Line) {
  EXPECT_EQ(TotalsText(1234, 5678901), " 1,234 files found totaling  5,678,901 bytes.");
}

TEST(MaxFiles, FromTheMemoryBudget) {
  EXPECT_EQ(MaxFilesFor(65536), 2792868);         // (67108864 - 80000) / 24 - 1 = 2792868.33
  EXPECT_EQ(MaxFilesFor(100), 932);               // (102400 - 80000) / 24 - 1 = 932.33
  EXPECT_EQ(MaxFilesFor(99), 890);                // 889.67 rounds up
  EXPECT_EQ(MaxFilesFor(79), 36);                 // 36.33
  EXPECT_EQ(MaxFilesFor(78), -6);                 // below the reserve: -6.33
  // The cap is one below the largest 32-bit int, so the count of a full list, MaxFiles + 1, still
  // fits.
  EXPECT_EQ(MaxFilesFor(1LL << 40), 2147483646);  // capped, never wraps
}

}  // namespace
}  // namespace corvane
