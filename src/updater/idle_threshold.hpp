#pragma once
// How long an automatic update waits for the user to leave the computer
// alone before it installs.
#include <cstdint>
#include <optional>
#include <string_view>

namespace updater {

inline constexpr const char* kIdleSecondsVariable = "MAREVO_UPDATE_IDLE_SECONDS";
inline constexpr std::uint32_t kDefaultIdleMillis = 240000;

// The variable's value, trimmed, as whole seconds below 3601, in
// milliseconds; anything else (unset, not a number, out of range) gives
// the default.
std::uint32_t idle_threshold_millis(std::optional<std::string_view> value);

// The same from the environment as it is now.
std::uint32_t current_idle_threshold_millis();

}  // namespace updater
