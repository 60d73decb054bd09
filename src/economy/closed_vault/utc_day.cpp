/*
 * Turns clock time into UTC day numbers and day numbers into date text. utc_day picks the clock
 * and leaves the arithmetic to utc_day_at.
 */
#include "economy/closed_vault/utc_day.hpp"

#include <atomic>
#include <cstdio>

#include "platform/clock.hpp"

namespace closed_vault {
namespace {

std::atomic<UtcClock> clock_override{nullptr};

}  // namespace

base::Result<std::uint64_t> utc_day_at(std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  // Tested before the cast to seconds, which truncates toward zero: half a second before 1970
  // would otherwise count as day 0.
  if (since_epoch.count() < 0) return base::Result<std::uint64_t>::failure(kClockBefore1970);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // Second 86399 is still day 0 and 86400 is day 1.
  return static_cast<std::uint64_t>(seconds) / 86400;
}

base::Result<std::uint64_t> utc_day() {
  // Loaded once, so the pointer tested is the pointer called even if the clock is replaced
  // meanwhile.
  UtcClock clock = clock_override.load();
  return utc_day_at(clock ? clock() : platform::system_now());
}

void set_utc_clock(UtcClock clock) { clock_override.store(clock); }

// Days to civil date over 400-year eras, with years starting in March so the
// leap day falls last. Unsigned throughout: day numbers are never negative.
std::string utc_date_text(std::uint64_t day) {
  // The wider type keeps the sum from wrapping for the largest day numbers. Day 0 gives z 719468,
  // era 4, doe 135080, yoe 369 and doy 306, which ends as 1970-01-01.
  const unsigned __int128 z = static_cast<unsigned __int128>(day) + 719468;
  const auto era = static_cast<std::uint64_t>(z / 146097);
  const auto doe = static_cast<std::uint64_t>(z - static_cast<unsigned __int128>(era) * 146097);
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next civil year.
  const std::uint64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%04llu-%02llu-%02llu", static_cast<unsigned long long>(y),
                static_cast<unsigned long long>(m), static_cast<unsigned long long>(d));
  return text;
}

}  // namespace closed_vault
