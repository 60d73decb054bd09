#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

// The system clock as Unix milliseconds; 0 when the clock is set before 1970.
std::uint64_t unix_time_ms();

// The system clock (UTC), as it stands, before 1970 included.
std::chrono::system_clock::time_point system_now();

// The monotonic clock, for measuring waits: never set back.
std::chrono::steady_clock::time_point monotonic_now();

}  // namespace platform
