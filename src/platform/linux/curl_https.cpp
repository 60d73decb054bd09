// HTTPS on libcurl: one easy handle per exchange, nothing shared between
// them, nothing written to any log.
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/ascii_text.hpp"
#include "platform/files.hpp"
#include "platform/https.hpp"

namespace platform {
namespace {

// A reply head is the status line and its headers; more than this is not
// a reply of ours.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;

std::once_flag global_once;
CURLcode global_result = CURLE_FAILED_INIT;

enum class Cut { none, too_large, body_dropped, sink_refused };

struct Transfer {
  CURL* easy = nullptr;
  const HttpsRequest* request = nullptr;
  std::string body;
  std::size_t body_bytes = 0;  // of a 2xx body, kept or handed on
  std::vector<HttpsHeader> headers;
  std::size_t head_bytes = 0;
  bool head_done = false;  // a final reply's head, up to its blank line
  Cut cut = Cut::none;
  // The send and receive bounds, watched from the progress callback: the
  // last time a byte went out or came in, once connected.
  std::optional<std::chrono::steady_clock::time_point> last_progress;
  curl_off_t sent = 0;
  std::size_t received = 0;
  std::size_t received_seen = 0;
  bool timed_out = false;
};

bool success_status(long status) { return status >= 200 && status <= 299; }

long status_of(CURL* easy) {
  long status = 0;
  if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

// The status is known before the first byte of the body arrives, and it
// decides what the cap means.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (length > transfer.request->max_body_bytes - transfer.body_bytes) {
    transfer.cut = success_status(status_of(transfer.easy)) ? Cut::too_large : Cut::body_dropped;
    transfer.body.clear();
    return 0;  // ends the transfer
  }
  transfer.body_bytes += length;
  transfer.received += length;
  if (transfer.request->body_sink && success_status(status_of(transfer.easy))) {
    if (transfer.request->body_sink(std::string_view(data, length))) return length;
    transfer.cut = Cut::sink_refused;
    return 0;
  }
  // One allocation for a body of a declared length within the cap.
  if (transfer.body.empty()) {
    curl_off_t declared = -1;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK && declared > 0 &&
        static_cast<std::uint64_t>(declared) <= transfer.request->max_body_bytes)
      transfer.body.reserve(static_cast<std::size_t>(declared));
  }
  transfer.body.append(data, length);
  return length;
}

// Each line of each head: a status line starts a new head (an interim 1xx
// reply comes before the final one).
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    transfer.headers.clear();
    transfer.head_bytes = 0;
  }
  transfer.head_bytes += length;
  transfer.received += length;
  if (base::trim(line).empty() && status_of(transfer.easy) >= 200) transfer.head_done = true;
  if (transfer.head_bytes > kMaxHeadBytes) {
    transfer.cut = Cut::too_large;
    return 0;
  }
  const auto colon = line.find(':');
  if (!line.starts_with("HTTP/") && colon != std::string_view::npos && colon > 0) {
    transfer.headers.push_back({std::string(line.substr(0, colon)), std::string(base::trim(line.substr(colon + 1)))});
  }
  return length;
}

bool connected(CURL* easy) {
  curl_off_t at = 0;
  return curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &at) == CURLE_OK && at > 0;
}

// Called about once a second at least, and on every byte. Until the TLS
// connection stands, the connect bound alone applies; then the body is
// sent under the send bound and the reply awaited under the receive bound,
// each counted from the last byte that moved.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.request->stop && transfer.request->stop->is_set()) return 1;
  if (!transfer.last_progress && !connected(transfer.easy)) return 0;
  const auto now = std::chrono::steady_clock::now();
  if (!transfer.last_progress || uploaded != transfer.sent || transfer.received != transfer.received_seen) {
    transfer.last_progress = now;
    transfer.sent = uploaded;
    transfer.received_seen = transfer.received;
    return 0;
  }
  const HttpsBounds& bounds = transfer.request->bounds;
  const bool sending = uploaded < upload_total;
  const long bound_ms = sending ? bounds.send_ms : bounds.receive_ms;
  if (now - *transfer.last_progress < std::chrono::milliseconds(bound_ms)) return 0;
  transfer.timed_out = true;
  return 1;
}

// The host's name or address must be one of the certificate's own names:
// OpenSSL checks it during the handshake and never falls back to the
// subject's common name, which curl's own check would take.
CURLcode on_ssl_context(CURL*, void* context, void* user) {
  const auto& transfer = *static_cast<Transfer*>(user);
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(static_cast<SSL_CTX*>(context));
  const std::string& host = transfer.request->host;
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  const bool named = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1 ||
                     X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
  return named ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

// The CA file's bytes, read as every stored file is, so a FIFO, a device
// or an endless file never holds the exchange; none when it cannot be used.
std::optional<std::string> read_ca_file(const std::string& path) {
  auto read = read_file_limited(path, kMaxCaFileBytes);
  if (!read || !read.value()) return std::nullopt;
  return std::move(*read.value());
}

// curl's numbers stay in this file: the rest of the program sees the
// interface's own kinds.
HttpsFailureKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:  // 6
    case CURLE_COULDNT_CONNECT:       // 7
    case CURLE_GOT_NOTHING:           // 52
    case CURLE_SEND_ERROR:            // 55
    case CURLE_RECV_ERROR:            // 56
      return HttpsFailureKind::offline;
    case CURLE_OPERATION_TIMEDOUT:  // 28
      return HttpsFailureKind::timeout;
    case CURLE_SSL_CONNECT_ERROR:         // 35
    case CURLE_SSL_CIPHER:                // 59
    case CURLE_PEER_FAILED_VERIFICATION:  // 60
    case CURLE_SSL_SHUTDOWN_FAILED:       // 80
    case CURLE_SSL_ISSUER_ERROR:          // 83
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:  // 90
    case CURLE_SSL_INVALIDCERTSTATUS:     // 91
      return HttpsFailureKind::secure_channel;
    case CURLE_SSL_CERTPROBLEM:     // 58
    case CURLE_SSL_CACERT_BADFILE:  // 77
    case CURLE_SSL_CRL_BADFILE:     // 82
      return HttpsFailureKind::trust_unreadable;
    case CURLE_ABORTED_BY_CALLBACK:  // 42, the progress check: a stop, or a send or receive bound
      return HttpsFailureKind::stopped;
    case CURLE_URL_MALFORMAT:  // 3
      return HttpsFailureKind::malformed_address;
    default:
      return HttpsFailureKind::other;
  }
}

std::string origin_url(const HttpsRequest& request) {
  const bool bracket = request.host.find(':') != std::string::npos;
  return std::string("https://") + (bracket ? "[" : "") + request.host + (bracket ? "]" : "") + ":" +
         std::to_string(request.port) + "/";
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) return false;
    list = grown;
    return true;
  }
};

// The caller's lines in order, then the removal of what curl would add of
// its own: "Accept", "Expect" and, without one of ours, "Content-Type". An
// empty value takes curl's "Name;" form, as "Name:" would remove the header.
bool build_header_list(const HttpsRequest& request, HeaderList& out) {
  bool has_content_type = false;
  for (const HttpsHeader& header : request.headers) {
    if (base::equal_ignoring_case(header.name, "Content-Type")) has_content_type = true;
    if (!out.add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value)) return false;
  }
  if (!out.add("Accept:") || !out.add("Expect:")) return false;
  return has_content_type || out.add("Content-Type:");
}

class CurlHttps final : public Https {
 public:
  HttpsOutcome exchange(const HttpsRequest& request) override {
    start_https();
    if (global_result != CURLE_OK) return setup_failure(global_result);
    CURL* easy = curl_easy_init();
    if (!easy) return setup_failure(CURLE_FAILED_INIT);
    struct Cleanup {
      CURL* easy;
      ~Cleanup() { curl_easy_cleanup(easy); }
    } cleanup{easy};

    Transfer transfer;
    transfer.easy = easy;
    transfer.request = &request;
    HeaderList headers;
    if (!build_header_list(request, headers)) return setup_failure(CURLE_OUT_OF_MEMORY);
    const std::string url = origin_url(request);
    const std::string proxy = request.proxy.empty() ? "" : "http://" + request.proxy;
    std::optional<std::string> authority;
    if (!request.ca_file.empty()) {
      authority = read_ca_file(request.ca_file);
      if (!authority) return HttpsFailure{HttpsFailureKind::trust_unreadable};
    }

    CURLcode set = set_options(easy, request, url, proxy, headers, transfer);
    if (set == CURLE_OK && authority) set = trust_alone(easy, *authority);
    if (set != CURLE_OK) return setup_failure(set);

    const CURLcode code = curl_easy_perform(easy);
    const long status = status_of(easy);
    if (transfer.cut == Cut::too_large) return HttpsFailure{HttpsFailureKind::too_large};
    if (transfer.cut == Cut::sink_refused) return HttpsFailure{HttpsFailureKind::other, HttpsFailureStage::after_head};
    if (code == CURLE_OK) return HttpsReply{status, std::move(transfer.headers), std::move(transfer.body)};
    // A reply that is not a success is worth its status even when its body
    // could not be read whole.
    if (status > 0 && !success_status(status)) return HttpsReply{status, std::move(transfer.headers), ""};
    return HttpsFailure{transfer.timed_out ? HttpsFailureKind::timeout : kind_of(code),
                        transfer.head_done ? HttpsFailureStage::after_head : HttpsFailureStage::before_reply};
  }

 private:
  static HttpsFailure setup_failure(CURLcode code) { return HttpsFailure{kind_of(code), HttpsFailureStage::setup}; }

  // The CA's bytes as the only trust: Debian's curl also trusts
  // /etc/ssl/certs unless told otherwise.
  static CURLcode trust_alone(CURL* easy, std::string& pem) {
    curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
    CURLcode c = curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    if (c == CURLE_OK) c = curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    if (c == CURLE_OK) c = curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    return c;
  }

  static CURLcode set_options(CURL* easy, const HttpsRequest& request, const std::string& url, const std::string& proxy,
                              const HeaderList& headers, Transfer& transfer) {
    CURLcode c = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
      if (c == CURLE_OK) c = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_VERBOSE, 0L);
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy but the request's, whatever the environment says.
    set(CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty()) {
      set(CURLOPT_HTTPPROXYTUNNEL, 1L);
      set(CURLOPT_NOPROXY, "");
      // The proxy's own answer to CONNECT is no part of the reply.
      set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    }
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_REQUEST_TARGET, request.target.c_str());
    set(CURLOPT_USERAGENT, request.user_agent.c_str());
    set(CURLOPT_HTTPHEADER, headers.list);
    switch (request.method) {
      case HttpsMethod::get:
        set(CURLOPT_HTTPGET, 1L);
        break;
      // The method's text is a literal, so its view ends in a NUL.
      case HttpsMethod::del:
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_CUSTOMREQUEST, https_method_text(request.method).data());
        break;
      case HttpsMethod::post:
      case HttpsMethod::put:
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
        if (request.method == HttpsMethod::put) set(CURLOPT_CUSTOMREQUEST, https_method_text(request.method).data());
        break;
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SSL_CTX_FUNCTION, on_ssl_context);
    set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&transfer));
    // curl has one bound for the name, the connection and the handshake;
    // sending and receiving are watched by on_progress.
    set(CURLOPT_CONNECTTIMEOUT_MS, request.bounds.resolve_ms + request.bounds.connect_ms);
    set(CURLOPT_TIMEOUT_MS, request.bounds.total_ms);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, on_progress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    return c;
  }
};

}  // namespace

void start_https() {
  std::call_once(global_once, [] { global_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<Https> make_system_https() { return std::make_shared<CurlHttps>(); }

}  // namespace platform
