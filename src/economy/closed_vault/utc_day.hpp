#pragma once
// Calendar days in UTC, as the daily claim and the typing credit count them.
#include <chrono>
#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace closed_vault {

inline constexpr const char* kClockBefore1970 = "second time provided was later than self";

using UtcClock = std::chrono::system_clock::time_point (*)();

// Whole days since 1970-01-01T00:00:00Z at `now`; an earlier time fails.
base::Result<std::uint64_t> utc_day_at(std::chrono::system_clock::time_point now);

// Today, by the current clock.
base::Result<std::uint64_t> utc_day();

// Replaces the clock utc_day reads, so tests can pick the day; nullptr
// restores the system clock.
void set_utc_clock(UtcClock clock);

// The proleptic Gregorian date of a day number: "2024-10-04" for 20000.
std::string utc_date_text(std::uint64_t day);

}  // namespace closed_vault
