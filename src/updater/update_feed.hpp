#pragma once
// One look at the update feed: fetch the signed release description,
// check its signature, its target, expiry and version, then fetch the
// program file it names and check its size, digest and header.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/https.hpp"
#include "platform/known_folders.hpp"
#include "platform/stop_flag.hpp"
#include "updater/staged_update.hpp"
#include "updater/update_settings.hpp"

namespace updater {

// Everything a check depends on; tests give their own.
struct UpdateFeedContext {
  UpdateSettings settings;
  std::shared_ptr<platform::Https> https;
  std::function<std::chrono::system_clock::time_point()> clock;
  platform::EnvironmentLookup environment;
  // Raised when the program stops: a transfer under way gives up. Null: never.
  std::shared_ptr<platform::StopFlag> stop;
};

// The program's own: the system's HTTPS, clock and environment.
UpdateFeedContext system_update_feed_context(UpdateSettings settings,
                                             std::shared_ptr<platform::StopFlag> stop = nullptr);

// Up to date, a verified staged update, or the sentence saying why not.
// Changes nothing on disk; retries nothing.
FeedOutcome check_update_feed(const UpdateFeedContext& context);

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
