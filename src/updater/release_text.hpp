#pragma once
// The feed's small text forms: time stamps, version triples, digests.
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace updater {

// Whole Unix seconds; 0 for a time before 1970.
std::int64_t unix_time_secs(std::chrono::system_clock::time_point now);

// "YYYY-MM-DDThh:mm:ss…Z" as Unix seconds; the day is not checked against
// its month, and anything between the seconds and the "Z" is ignored.
std::optional<std::int64_t> parse_rfc3339_utc(std::string_view text);

struct VersionTriple {
  std::uint32_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};
// Exactly three unsigned 32-bit decimal numbers joined by ".", white space
// around the whole allowed.
std::optional<VersionTriple> parse_version_triple(std::string_view text);

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string digest_hex(std::span<const std::uint8_t> bytes);

}  // namespace updater
