#pragma once
// The updater's one GET: only the service host, no redirect, fresh
// content, status 200 only, a byte cap, and every failure one sentence.
// The first attempt goes the way the system's proxy settings say; when it
// cannot connect, once more through the proxy the usual environment
// variables name.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "updater/update_feed.hpp"

namespace updater {

// Both downloads: 15 s to resolve, 15 s to connect, 30 s to send, 60 s for
// each wait on the reply. No bound in all: a large release on a slow line
// takes what it takes, and a dead one ends at the receive bound.
inline constexpr platform::HttpsBounds kUpdateBounds{15000, 15000, 30000, 60000, 0};

// `proxy`: host:port of an HTTP proxy to tunnel through; none: the
// system's proxy for the service (straight when it says so).
base::Result<std::string> update_https_get(const UpdateFeedContext& context, std::string_view url, std::uint64_t limit,
                                           const std::optional<std::string>& proxy);

base::Result<std::string> update_get_with_env_proxy(const UpdateFeedContext& context, std::string_view url,
                                                    std::uint64_t limit);

// Where a streamed download's body goes as it arrives, never past the
// limit: success to go on, or the sentence that ends the download.
using BodySink = std::function<base::Status(std::span<const std::uint8_t> piece)>;

// The same GET, the same way round the proxies, with the body handed to
// `sink` piece by piece instead of held. A retry through a proxy only
// follows a failure before the first piece.
base::Status update_stream_with_env_proxy(const UpdateFeedContext& context, std::string_view url, std::uint64_t limit,
                                          const BodySink& sink);

// A proxy variable's value as host:port, or none when it is not one.
std::optional<std::string> usable_proxy(std::string_view value);

}  // namespace updater
