/*
 * Runs the updater's GET requests, with the body either returned as text or handed on piece by
 * piece. Each public call but the proxy parser ends in one exchange routine, which checks the
 * address against the service, picks a proxy and turns each failure into a sentence. The wrapper
 * around it reads the opening words of that sentence to decide whether to try once more through a
 * proxy from the environment, so the wording here steers control and is not only for the log.
 */
#include "updater/update_download.hpp"

#include "base/ascii_text.hpp"
#include "base/crypto_bytes.hpp"
#include "base/utf8.hpp"
#include "updater/release.hpp"

namespace updater {
namespace {

// What the transport may be handed as a request target: visible ASCII.
bool plain_target(std::string_view target) {
  // Control characters and spaces would break up the request line. Bytes from 0x80 up are refused
  // whether char is signed or not: they are either negative or above 0x7f.
  for (char c : target) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

// The opening words matter to exchange_with_env_proxy: "update connection" and "update request"
// allow a second attempt, "update download" does not. A body over the limit or a break after the
// head therefore ends the download at once.
std::string failure_text(const platform::HttpsFailure& failure) {
  if (failure.kind == platform::HttpsFailureKind::too_large) return "update download exceeds limit";
  if (failure.stage == platform::HttpsFailureStage::setup) return "update connection unavailable";
  if (failure.kind == platform::HttpsFailureKind::malformed_address) return "update connection failed";
  if (failure.stage == platform::HttpsFailureStage::after_head) return "update download interrupted";
  return "update request failed";
}

// One attempt, the body held or, with a sink, handed on.
base::Result<std::string> update_exchange(const UpdateFeedContext& context, std::string_view url, std::uint64_t limit,
                                          const std::optional<std::string>& proxy, const BodySink* sink) {
  using Text = base::Result<std::string>;
  const std::optional<UpdateService> service = update_service(context.settings);
  if (!service) return Text::failure("no update service in this build");
  // The closing slash makes the whole authority match; without it a longer host name that merely
  // begins the same way would pass.
  const std::string prefix = "https://" + service->authority + "/";
  if (!url.starts_with(prefix)) return Text::failure("invalid update host");
  platform::HttpsRequest request;
  request.method = platform::HttpsMethod::get;
  request.host = service->host;
  request.port = service->port;
  request.target = "/" + std::string(url.substr(prefix.size()));
  if (!plain_target(request.target)) return Text::failure("update connection failed");
  request.user_agent = "Marevo/" + context.settings.version;
  request.headers = {{"Cache-Control", "no-cache"}};
  request.ca_file = context.settings.ca_file;
  request.bounds = kUpdateBounds;
  request.max_body_bytes = static_cast<std::size_t>(limit);
  request.stop = context.stop;
  if (proxy) {
    request.proxy = *proxy;
  } else {
    // The direct attempt goes the system's way; a proxy of a kind that
    // cannot be used leaves the environment's to try.
    const std::optional<std::string> system = platform::https_proxy_for(context.proxies.get(), prefix);
    // This wording lets the caller go on to the environment's proxies.
    if (!system) return Text::failure("update connection unavailable");
    request.proxy = *system;
  }

  // The callback below writes here by reference, so it has to outlive the exchange.
  std::optional<std::string> refused;  // the sink's own sentence
  if (sink)
    request.body_sink = [sink, &refused](std::string_view piece) {
      base::Status taken = (*sink)(base::as_bytes(piece));
      if (!taken) refused = taken.error();
      return taken.ok();
    };

  platform::HttpsOutcome outcome = context.https->exchange(request);
  // Looked at before the outcome, so that the sink's own reason is reported and not the
  // transport's account of the transfer it stopped.
  if (refused) return Text::failure(*refused);
  if (auto* failure = std::get_if<platform::HttpsFailure>(&outcome)) return Text::failure(failure_text(*failure));
  auto& reply = std::get<platform::HttpsReply>(outcome);
  // A reply with another status did reach a server, so its sentence, such as "update HTTP status
  // 404", leads to no second attempt.
  if (reply.status != 200) return Text::failure("update HTTP status " + std::to_string(reply.status));
  if (reply.body.size() > limit) return Text::failure("update download exceeds limit");
  return std::move(reply.body);
}

// The direct attempt, then when it could not connect, the first usable
// proxy of the environment's.
base::Result<std::string> exchange_with_env_proxy(const UpdateFeedContext& context, std::string_view url,
                                                  std::uint64_t limit, const BodySink* sink) {
  base::Result<std::string> direct = update_exchange(context, url, limit, std::nullopt, sink);
  // A sink keeps what it has taken, so a repeat after the first piece would add the body's start
  // to it again.
  if (direct || !(direct.error().starts_with("update connection") || direct.error().starts_with("update request")))
    return direct;
  // The first usable value wins and gets the only further attempt; its result stands even when it
  // fails. Values that are unset or unusable are passed over, and if none is left the direct
  // attempt's failure is returned.
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    const std::optional<std::string> value = context.environment(name);
    if (!value || !base::is_valid_utf8(*value)) continue;
    // The value may hold credentials: it is used, never logged.
    if (const std::optional<std::string> proxy = usable_proxy(*value))
      return update_exchange(context, url, limit, proxy, sink);
  }
  return direct;
}

}  // namespace

base::Result<std::string> update_https_get(const UpdateFeedContext& context, std::string_view url, std::uint64_t limit,
                                           const std::optional<std::string>& proxy) {
  return update_exchange(context, url, limit, proxy, nullptr);
}

std::optional<std::string> usable_proxy(std::string_view value) {
  std::string_view rest = base::trim(value);
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  while (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty() || rest.find("://") != std::string_view::npos) return std::nullopt;
  if (rest.find(':') == std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

base::Result<std::string> update_get_with_env_proxy(const UpdateFeedContext& context, std::string_view url,
                                                    std::uint64_t limit) {
  return exchange_with_env_proxy(context, url, limit, nullptr);
}

base::Status update_stream_with_env_proxy(const UpdateFeedContext& context, std::string_view url, std::uint64_t limit,
                                          const BodySink& sink) {
  base::Result<std::string> streamed = exchange_with_env_proxy(context, url, limit, &sink);
  // The body has already gone to the sink, so only success or the sentence is passed on.
  return streamed ? base::Status::success() : base::Status::failure(streamed.error());
}

}  // namespace updater
