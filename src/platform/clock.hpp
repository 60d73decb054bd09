#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

// The system clock as Unix milliseconds; 0 when the clock is set before 1970.
std::uint64_t unix_time_ms();

// The system clock (UTC), as it stands, before 1970 included.
std::chrono::system_clock::time_point system_now();

}  // namespace platform
