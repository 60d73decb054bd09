#pragma once
// One request to the cloud service: the method, the path and every header
// checked before anything leaves the machine, signed when it carries a
// session, sent over HTTPS with fixed bounds, and the reply's status and
// body handed back, or the kind of failure. This layer keeps no state; the
// route table decides what may be sent.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cloud/cloud_config.hpp"
#include "cloud/cloud_session.hpp"
#include "platform/https.hpp"

namespace cloud {

inline constexpr std::string_view kCloudUserAgent = "Marevo B+";
// The longest reply body read.
inline constexpr std::size_t kMaxCloudReplyBytes = platform::kDefaultMaxHttpsBodyBytes;

// Every cloud request: 5 s to resolve, 5 s to connect, 5 s to send, 10 s
// for each wait on the reply, and, beyond these, 120 s in all.
inline constexpr platform::HttpsBounds kCloudBounds{5000, 5000, 5000, 10000, 120000};

using CloudHeader = platform::HttpsHeader;

enum class CloudHttpFailureKind {
  invalid_request,    // a bad method, path, header name or value, or content type
  invalid_session,    // the session fails valid_session_token
  clock_before_1970,  // no time stamp can be written
  random_failed,      // no nonce could be drawn
  offline,            // no name, no connection, the connection broke
  timeout,            // a bound of the exchange ran out
  secure_channel,     // the certificate or the TLS handshake
  other,              // any other transport failure; `transport` says which
  too_large,          // a 2xx reply past 4 MiB
};

struct CloudHttpFailure {
  CloudHttpFailureKind kind = CloudHttpFailureKind::other;
  // The HTTPS layer's own kind, for a failure of the exchange itself.
  std::optional<platform::HttpsFailureKind> transport{};
  bool operator==(const CloudHttpFailure&) const = default;
};

struct CloudHttpReply {
  unsigned status = 0;  // any status, 1xx to 5xx
  std::string body;     // empty for a status outside 2xx that passed the cap
  bool operator==(const CloudHttpReply&) const = default;
};

using CloudHttpResult = std::variant<CloudHttpReply, CloudHttpFailure>;

// The path without its query when the method is GET, POST, PUT or DELETE
// and the path is a clean "/v2/..." one (non-empty pieces, no dot pieces,
// letters, digits and "/-._~"; the query printable ASCII without
// #\"<>`{}); none otherwise.
std::optional<std::string> validate_request_target(std::string_view method, std::string_view path);

// The headers of a request, in the order they are sent: unsigned, only the
// version; with a session, Authorization, X-MR-Timestamp, X-MR-Nonce,
// X-MR-Version and X-MR-Signature; then Content-Type when one is given,
// then the extra headers in the caller's order. The checks of
// cloud_http_request, but nothing is sent.
std::variant<std::vector<CloudHeader>, CloudHttpFailure> cloud_request_headers(
    const CloudConfig& config, const CloudSession* session, std::string_view method, std::string_view path,
    std::string_view body, const std::optional<std::string>& content_type, const std::vector<CloudHeader>& extra);

// Blocks for the whole exchange. `session` null: unsigned.
CloudHttpResult cloud_http_request(const CloudConfig& config, const CloudSession* session, std::string_view method,
                                   std::string_view path, std::string_view body,
                                   const std::optional<std::string>& content_type,
                                   const std::vector<CloudHeader>& extra);

// 16 bytes of the random source; none when it failed. Also the source of
// device ids and report ids.
std::optional<std::array<std::uint8_t, 16>> random_bytes_16(const RandomSource& random);

}  // namespace cloud
