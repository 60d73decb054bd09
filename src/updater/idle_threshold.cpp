/*
 * Turns the text of an environment variable into a waiting time in milliseconds, falling back to
 * the default when the text cannot be used whole.
 */
#include "updater/idle_threshold.hpp"

#include <charconv>
#include <string>

#include "platform/known_folders.hpp"

namespace updater {

std::uint32_t idle_threshold_millis(std::optional<std::string_view> value) {
  if (!value) return kDefaultIdleMillis;
  std::string_view text = *value;
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return kDefaultIdleMillis;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  std::uint32_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The end test refuses "90s", where from_chars stops before the "s". "3600" still passes and
  // gives 3600000, "0" means no wait.
  if (error != std::errc() || end != text.data() + text.size() || seconds >= 3601) return kDefaultIdleMillis;
  return seconds * 1000;
}

std::uint32_t current_idle_threshold_millis() {
  const std::optional<std::string> value = platform::environment_variable(kIdleSecondsVariable);
  return idle_threshold_millis(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

}  // namespace updater
