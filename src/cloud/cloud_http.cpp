/*
 * Checks, signs and sends one request to the cloud service. The target and the caller's headers
 * are validated before anything is built; with a session, the method, path, time, a fresh nonce
 * and the body's hash are signed. Only then is the system's proxy looked up and the exchange run.
 * Each failure comes back as a CloudHttpFailure, while a reply of any status counts as a result
 * whose meaning is left to the caller.
 */
#include "cloud/cloud_http.hpp"

#include <chrono>
#include <limits>

#include "base/crypto_bytes.hpp"
#include "base/hex.hpp"
#include "base/hmac_sha256.hpp"
#include "base/sha256.hpp"

namespace cloud {
namespace {

constexpr std::string_view kApiPrefix = "/v2/";
constexpr std::array<std::string_view, 4> kMethods = {"GET", "POST", "PUT", "DELETE"};
// The headers a caller may add. Names are compared exactly, so "if-match" is refused, and so is a
// second Authorization or X-MR-Signature.
constexpr std::array<std::string_view, 4> kExtraHeaderNames = {"X-MR-Work-Kind", "X-MR-Work-Name", "X-MR-Work-Meta",
                                                               "If-Match"};

// "%" is left out, so an escaped dot segment such as "%2e%2e" cannot get past the check for "."
// and "..".
bool path_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Wider than path_byte, for the query's sake: "?", "=", "&" and "%" pass. Spaces, control bytes
// and non-ASCII bytes do not, so the target stays one word of the request line.
bool target_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x21 || b > 0x7e) return false;
  for (char refused : std::string_view("#\\\"<>`{}")) {
    if (c == refused) return false;
  }
  return true;
}

// Bytes 32..126: what a header line may carry.
bool header_text(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b > 126) return false;
  }
  return true;
}

bool known(std::string_view name, std::span<const std::string_view> names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// Anything unknown would become GET; cloud_http_request calls it only after the method was checked
// against kMethods.
platform::HttpsMethod https_method(std::string_view method) {
  if (method == "POST") return platform::HttpsMethod::post;
  if (method == "PUT") return platform::HttpsMethod::put;
  if (method == "DELETE") return platform::HttpsMethod::del;
  return platform::HttpsMethod::get;
}

// For failures found on this side of the transport, which therefore carry no transport kind.
CloudHttpFailure failure(CloudHttpFailureKind kind) { return {kind, std::nullopt}; }

// Folds the transport's kinds into the cloud's. A stopped transfer becomes `other` here, but
// from_transport keeps the original kind beside it, so the two can still be told apart.
CloudHttpFailureKind kind_of(platform::HttpsFailureKind kind) {
  switch (kind) {
    case platform::HttpsFailureKind::offline:
      return CloudHttpFailureKind::offline;
    case platform::HttpsFailureKind::timeout:
      return CloudHttpFailureKind::timeout;
    case platform::HttpsFailureKind::secure_channel:
    case platform::HttpsFailureKind::trust_unreadable:
      return CloudHttpFailureKind::secure_channel;
    case platform::HttpsFailureKind::too_large:
      return CloudHttpFailureKind::too_large;
    case platform::HttpsFailureKind::stopped:
    case platform::HttpsFailureKind::malformed_address:
    case platform::HttpsFailureKind::other:
      break;
  }
  return CloudHttpFailureKind::other;
}

CloudHttpFailure from_transport(const platform::HttpsFailure& f) { return {kind_of(f.kind), f.kind}; }

// What the system's proxy is asked about: the service's origin alone, as
// browsers ask for an https address, so no path reaches a PAC script.
std::string service_url(const CloudConfig& config) {
  const bool bracket = config.host.find(':') != std::string::npos;
  return std::string("https://") + (bracket ? "[" : "") + config.host + (bracket ? "]" : "") + ":" +
         std::to_string(config.port) + "/";
}

// Whole Unix seconds in decimal; none before 1970.
std::optional<std::string> time_stamp(const CloudClock& clock) {
  const auto since = clock().time_since_epoch();
  // Tested before the cast, which rounds toward zero and would turn half a second before 1970 into
  // a valid-looking 0.
  if (since < decltype(since)::zero()) return std::nullopt;
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace

// Gives the path without its query, the form that gets signed: "/v2/works/7?full=1" returns
// "/v2/works/7". None for an unknown method or a target that breaks the rules.
std::optional<std::string> validate_request_target(std::string_view method, std::string_view path) {
  if (!known(method, kMethods)) return std::nullopt;
  const std::string_view part = path.substr(0, path.find('?'));
  if (!part.starts_with(kApiPrefix)) return std::nullopt;
  std::string_view rest = part.substr(kApiPrefix.size());
  // Goes through the pieces between slashes. An empty one is refused, so "/v2/", "/v2//x" and
  // "/v2/x/" all fail.
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  for (char c : part) {
    if (!path_byte(c)) return std::nullopt;
  }
  // The whole target, query included; the loop before it held the path part alone to the narrower
  // set.
  for (char c : path) {
    if (!target_byte(c)) return std::nullopt;
  }
  return std::string(part);
}

// Gives the complete header list in sending order, or the first failure met. Without a session
// only the version, content type and extra headers go out, unsigned.
std::variant<std::vector<CloudHeader>, CloudHttpFailure> cloud_request_headers(
    const CloudConfig& config, const CloudSession* session, std::string_view method, std::string_view path,
    std::string_view body, const std::optional<std::string>& content_type, const std::vector<CloudHeader>& extra) {
  const std::optional<std::string> signed_path = validate_request_target(method, path);
  if (!signed_path) return failure(CloudHttpFailureKind::invalid_request);
  for (const CloudHeader& header : extra) {
    if (!known(header.name, kExtraHeaderNames) || !header_text(header.value))
      return failure(CloudHttpFailureKind::invalid_request);
  }
  if (content_type && !header_text(*content_type)) return failure(CloudHttpFailureKind::invalid_request);

  std::vector<CloudHeader> headers;
  if (!session) {
    headers.push_back({"X-MR-Version", config.version});
  } else {
    const std::optional<std::string> stamp = time_stamp(config.clock);
    if (!stamp) return failure(CloudHttpFailureKind::clock_before_1970);
    // Drawn anew on each call, so two otherwise equal requests in the same second still get
    // different signatures.
    const auto nonce_bytes = random_bytes_16(config.random);
    if (!nonce_bytes) return failure(CloudHttpFailureKind::random_failed);
    // Must come before the token is placed in the Authorization line below.
    if (!valid_session_token(*session)) return failure(CloudHttpFailureKind::invalid_session);
    const std::string nonce = base::hex_lower_16(*nonce_bytes);
    // An empty body is hashed too, so the signed text keeps its five lines for a GET.
    const std::string body_hash = base::sha256_hex(body);
    const std::string signing_text =
        std::string(method) + "\n" + *signed_path + "\n" + *stamp + "\n" + nonce + "\n" + body_hash;
    // The key is the secret's text as it stands, byte for byte, with no decoding.
    const std::string signature =
        base::hex_lower_32(base::hmac_sha256(base::as_bytes(session->session_secret), base::as_bytes(signing_text)));
    // The timestamp and nonce sent must be the very strings signed above, since the receiver needs
    // them to rebuild the signed text.
    headers.push_back({"Authorization", "Bearer " + session->session_token});
    headers.push_back({"X-MR-Timestamp", *stamp});
    headers.push_back({"X-MR-Nonce", nonce});
    headers.push_back({"X-MR-Version", config.version});
    headers.push_back({"X-MR-Signature", signature});
  }
  if (content_type) headers.push_back({"Content-Type", *content_type});
  headers.insert(headers.end(), extra.begin(), extra.end());

  // The header text and the body, each with a length that fits 32 bits.
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t text_length = 0;
  // The twos are the ": " after the name and the line end: If-Match with the value "x" counts 8 +
  // 2 + 1 + 2 = 13. The sum is 64 bits wide, so it can pass the 32-bit limit without wrapping.
  for (const CloudHeader& header : headers) text_length += header.name.size() + 2 + header.value.size() + 2;
  if (text_length > kMax32 || body.size() > kMax32) return failure(CloudHttpFailureKind::invalid_request);
  return headers;
}

// One exchange, with no retry. `config.https` must be set, while a null proxy resolver is allowed
// and means a direct connection.
CloudHttpResult cloud_http_request(const CloudConfig& config, const CloudSession* session, std::string_view method,
                                   std::string_view path, std::string_view body,
                                   const std::optional<std::string>& content_type,
                                   const std::vector<CloudHeader>& extra) {
  auto headers = cloud_request_headers(config, session, method, path, body, content_type, extra);
  // A refused request ends here, before the proxy lookup and any network use.
  if (auto* refused = std::get_if<CloudHttpFailure>(&headers)) return *refused;

  // A proxy the system names that cannot be used is no reason to go
  // around it.
  const std::optional<std::string> proxy = platform::https_proxy_for(config.proxies.get(), service_url(config));
  if (!proxy) return failure(CloudHttpFailureKind::offline);

  platform::HttpsRequest request;
  request.method = https_method(method);
  request.proxy = *proxy;
  request.host = config.host;
  request.port = config.port;
  // The full target with its query is sent, though only the path part was signed.
  request.target = std::string(path);
  request.user_agent = std::string(kCloudUserAgent);
  request.headers = std::move(std::get<std::vector<CloudHeader>>(headers));
  request.body = std::string(body);
  request.ca_file = config.ca_file;
  request.max_body_bytes = kMaxCloudReplyBytes;
  request.stop = config.stop;
  request.bounds = kCloudBounds;
  platform::HttpsOutcome outcome = config.https->exchange(request);
  if (auto* f = std::get_if<platform::HttpsFailure>(&outcome)) return from_transport(*f);
  auto& reply = std::get<platform::HttpsReply>(outcome);
  return CloudHttpReply{static_cast<unsigned>(reply.status), std::move(reply.body)};
}

// None when there is no source or it fails, so the zeroed array is never handed out as if it were
// random.
std::optional<std::array<std::uint8_t, 16>> random_bytes_16(const RandomSource& random) {
  std::array<std::uint8_t, 16> bytes{};
  if (!random || !random(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace cloud
