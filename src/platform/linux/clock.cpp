#include "platform/clock.hpp"

namespace platform {

std::uint64_t unix_time_ms() {
  const auto since_epoch = system_now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point monotonic_now() { return std::chrono::steady_clock::now(); }

}  // namespace platform
