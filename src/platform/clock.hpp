#pragma once
#include <cstdint>

namespace platform {

// The system clock as Unix milliseconds; 0 when the clock is set before 1970.
std::uint64_t unix_time_ms();

}  // namespace platform
