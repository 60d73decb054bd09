// Calendar days in UTC.
#include "economy/closed_vault/utc_day.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

TEST(UtcDay, DatesOfDayNumbers) {
  struct Case {
    std::uint64_t day;
    const char* date;
  };
  // 1970 has 31 and 28 days before March, so day 58 is 28 February and day 59 is 1 March. 2000 is
  // a leap year and 2100 is not, and years past 9999 simply grow a fifth digit.
  const Case cases[] = {{0, "1970-01-01"},     {58, "1970-02-28"},      {59, "1970-03-01"},
                        {11016, "2000-02-29"}, {11017, "2000-03-01"},   {20000, "2024-10-04"},
                        {47541, "2100-03-01"}, {2932896, "9999-12-31"}, {2932897, "10000-01-01"}};
  for (const Case& c : cases) EXPECT_EQ(closed_vault::utc_date_text(c.day), c.date) << c.day;
}

TEST(UtcDay, CountsWholeDaysAndRefusesTimesBefore1970) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  EXPECT_EQ(closed_vault::utc_day_at(system_clock::time_point(seconds(0))).value(), 0u);
  EXPECT_EQ(closed_vault::utc_day_at(system_clock::time_point(seconds(86399))).value(), 0u);
  EXPECT_EQ(closed_vault::utc_day_at(system_clock::time_point(seconds(86400))).value(), 1u);
  EXPECT_EQ(closed_vault::utc_day_at(system_clock::time_point(seconds(20000LL * 86400 + 5))).value(), 20000u);
  // One millisecond before 1970 must fail, though a division that rounds toward zero would turn it
  // into day 0.
  auto before = closed_vault::utc_day_at(system_clock::time_point(std::chrono::milliseconds(-1)));
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), "second time provided was later than self");
  // Without an override the real clock is read.
  auto today = closed_vault::utc_day();
  ASSERT_TRUE(today.ok());
  // Holds on a host whose clock is past 2024-10-04, the date of day 20000.
  EXPECT_GT(today.value(), 20000u);
}

}  // namespace
