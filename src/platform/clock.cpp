/*
 * Turns the wall clock into an unsigned count of whole milliseconds.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace platform {

std::uint64_t unix_time_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // Cast without this check, -1 would wrap to 18446744073709551615.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace platform
