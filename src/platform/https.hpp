#pragma once
// One HTTPS exchange: a request goes in, the status, the reply's headers
// and its body, or the kind of failure, come out. The caller has already
// checked every byte it hands over; this layer sends it as it is, verifies
// the peer and that the host's name is among the certificate's own names
// (never in its subject alone), never follows a redirect, keeps no
// cookies, uses no proxy but the one a request names, and caps what it
// reads. Shared by the cloud
// client and the updater.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/stop_flag.hpp"

namespace platform {

struct HttpsHeader {
  std::string name;
  std::string value;  // may be empty
  bool operator==(const HttpsHeader&) const = default;
};

enum class HttpsMethod { get, post, put, del };

constexpr std::string_view https_method_text(HttpsMethod method) {
  switch (method) {
    case HttpsMethod::get:
      return "GET";
    case HttpsMethod::post:
      return "POST";
    case HttpsMethod::put:
      return "PUT";
    case HttpsMethod::del:
      return "DELETE";
  }
  return "GET";
}

// The longest reply body read unless a request says otherwise.
inline constexpr std::size_t kDefaultMaxHttpsBodyBytes = 4 * 1024 * 1024;

// The longest CA file read.
inline constexpr std::size_t kMaxCaFileBytes = 1024 * 1024;

// How long each step of an exchange may take. The name lookup and the
// connection, TLS handshake included, share one bound (resolve + connect);
// sending ends when the request's body makes no progress for `send_ms`;
// once it is sent, receiving ends when no byte of the reply arrives for
// `receive_ms`; `total_ms` bounds the whole exchange (0: no bound).
struct HttpsBounds {
  long resolve_ms = 5000;
  long connect_ms = 5000;
  long send_ms = 5000;
  long receive_ms = 10000;
  long total_ms = 120000;
  bool operator==(const HttpsBounds&) const = default;
};

struct HttpsRequest {
  HttpsMethod method = HttpsMethod::get;
  std::string host;  // a name or an IPv4 address
  std::uint16_t port = 443;
  std::string target;  // the path with its query, sent exactly as given
  std::string user_agent;
  // In this order, after Host and User-Agent. No other header is sent but
  // Content-Length, which POST and PUT always carry (0 for an empty body).
  std::vector<HttpsHeader> headers;
  std::string body;  // POST and PUT only
  // A PEM file trusted alone, read as every stored file is (a regular
  // file, never waited on, at most kMaxCaFileBytes); "": the system's
  // bundle.
  std::string ca_file;
  HttpsBounds bounds;
  // "": straight to the host, whatever the environment says. Otherwise the
  // host:port of an HTTP proxy, asked for a tunnel with CONNECT, for every
  // host alike; TLS still runs end to end with the host.
  std::string proxy;
  // The longest body read. Past it a 2xx reply is a failure (too large)
  // and any other status comes back with an empty body.
  std::size_t max_body_bytes = kDefaultMaxHttpsBodyBytes;
  // When set, a 2xx body goes here piece by piece as it arrives, each
  // piece only once the cap allows it, and the reply's body stays empty.
  // False ends the exchange: a failure of kind `other` after the head.
  std::function<bool(std::string_view piece)> body_sink;
  // Raised when the program stops: the exchange is abandoned within about
  // a second. Null: never.
  std::shared_ptr<StopFlag> stop;
};

struct HttpsReply {
  long status = 0;
  std::vector<HttpsHeader> headers;  // of the final reply, in order
  std::string body;
  bool operator==(const HttpsReply&) const = default;
};

// What went wrong, in this interface's own words: each backend sorts its
// transport's errors into these.
enum class HttpsFailureKind {
  offline,            // no name, no connection, the connection broke
  timeout,            // a bound of the request ran out
  secure_channel,     // the peer's certificate or the TLS handshake
  trust_unreadable,   // the CA file (or other local TLS material) could not be used
  stopped,            // the request's stop flag was raised
  malformed_address,  // the transport could not make sense of the address
  too_large,          // a 2xx body or a head past the cap
  other,              // anything else, the transport's own set-up included
};

// How far the exchange had come when it failed (too_large: always
// before_reply).
enum class HttpsFailureStage {
  before_reply,  // connecting, the handshake, the request, the reply's head
  setup,         // the transport could not be readied for the request
  after_head,    // the reply's status line and headers had all arrived
};

struct HttpsFailure {
  HttpsFailureKind kind = HttpsFailureKind::other;
  HttpsFailureStage stage = HttpsFailureStage::before_reply;
  bool operator==(const HttpsFailure&) const = default;
};

using HttpsOutcome = std::variant<HttpsReply, HttpsFailure>;

class Https {
 public:
  virtual ~Https() = default;
  // Blocks for the whole exchange. Safe to call from several threads.
  virtual HttpsOutcome exchange(const HttpsRequest& request) = 0;
};

// The system's HTTPS stack's process-wide set-up: once, before any thread
// is started (later calls do nothing).
void start_https();

// The real HTTPS client (libcurl on Linux).
std::shared_ptr<Https> make_system_https();

}  // namespace platform
