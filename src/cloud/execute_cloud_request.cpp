#include "cloud/execute_cloud_request.hpp"

#include "base/strict_json.hpp"
#include "cloud/cloud_client.hpp"
#include "cloud/cloud_error_data.hpp"
#include "cloud/cloud_errors.hpp"
#include "cloud/cloud_routes.hpp"
#include "cloud/outgoing_request.hpp"
#include "cloud/signed_snapshot.hpp"

namespace cloud {
namespace {

using Answer = base::Result<CloudResponse>;

Answer refuse(const char* error) { return Answer::failure(error); }
Answer refused() { return refuse(kInvalidCloudRequest); }

const base::Json* member(const base::Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

const char* transport_error(const CloudHttpFailure& failure) {
  switch (failure.kind) {
    case CloudHttpFailureKind::offline:
    case CloudHttpFailureKind::timeout:
      return kCloudOffline;
    case CloudHttpFailureKind::invalid_request:
      return kInvalidCloudRequest;
    default:
      return kCloudTransportFailed;
  }
}

// Saves `next` and puts it in the cache only once it is stored.
base::Status store(CloudClient& client, std::optional<Credentials>& cache, Credentials next) {
  base::Status saved = save_credentials(client.file, next);
  if (!saved) return saved;
  cache = std::move(next);
  return base::Status::success();
}

Credentials signed_out(const Credentials& stored) {
  return Credentials{stored.device_id, std::nullopt, std::nullopt, true};
}

// The snapshot handed back: the reply's own, or the reply itself without
// its session members.
struct FoundSnapshot {
  const base::Json* value = nullptr;
  bool is_reply = false;
};

FoundSnapshot find_snapshot(const base::Json& reply) {
  if (const base::Json* snapshot = member(reply, "snapshot"); snapshot && !snapshot->is_null())
    return {snapshot, false};
  if (member(reply, "payload")) return {&reply, true};
  return {};
}

void strip_top_level(base::Json& value) {
  if (!value.is_object()) return;
  value.erase("sessionToken");
  value.erase("sessionSecret");
}

}  // namespace

void strip_session_secrets(base::Json& value) {
  // Depth is bounded by the strict reader every reply passes through.
  strip_top_level(value);
  if (value.is_object() || value.is_array()) {
    for (base::Json& element : value) strip_session_secrets(element);
  }
}

Answer execute_cloud_request(CloudClient& client, const CloudRequest& request, bool host_only) {
  // 1-2: the route and the request's shape.
  const std::optional<RouteMatch> match = match_cloud_route(request.method, request.path, host_only);
  if (!match || !request_shape_allowed(*match, request)) return refused();
  const CloudRoute route = match->route;
  const RouteRule& rule = route_rule(route);

  // 3: the credentials, held until the request is done.
  auto cache = client.credentials.lock();
  if (!cache->has_value()) {
    base::Result<Credentials> loaded = load_credentials(client.file);
    if (!loaded) return Answer::failure(loaded.error());
    *cache = std::move(loaded.value());
  }
  const Credentials stored = **cache;

  // 4: the session rules.
  if (route == CloudRoute::anonymous_sign_in && (stored.session || stored.reauth_required))
    return refuse(kCloudSignedOut);
  const bool signed_request = request.session == SessionRequirement::required;
  if (signed_request && !stored.session) return refuse(stored.reauth_required ? kCloudSignedOut : kNoSession);
  if (request.expected_account_id && (!stored.session || *request.expected_account_id != stored.session->account_id))
    return refuse(kStaleCloudSession);
  const CloudSession* session = signed_request ? &*stored.session : nullptr;

  // 5-7: headers and body.
  std::optional<OutgoingRequest> out = outgoing_request(*match, request, stored.device_id, client.config.version);
  if (!out) return refused();

  // 8: the exchange.
  CloudHttpResult result = cloud_http_request(client.config, session, request.method, request.path, out->body,
                                              out->content_type, out->extra);
  if (auto* failure = std::get_if<CloudHttpFailure>(&result)) return refuse(transport_error(*failure));
  CloudHttpReply& reply = std::get<CloudHttpReply>(result);

  // 9: outside 2xx the page gets the status and the error data.
  if (reply.status < 200 || reply.status > 299) {
    base::Json data = cloud_error_data(reply.status, reply.body);
    if ((reply.status == 401 || reply.status == 403) && session &&
        session_error_code(data["code"].get<std::string>())) {
      if (base::Status s = store(client, *cache, signed_out(stored)); !s) return Answer::failure(s.error());
    }
    return CloudResponse{reply.status, std::move(data)};
  }

  // 10: a work's image is handed back as its bytes.
  if (route == CloudRoute::work_image) {
    if (reply.body.size() > kMaxWorkBytes) return refuse(kInvalidCloudResponse);
    // Built whole: one element at a time costs several times as much.
    base::Json::array_t bytes(reply.body.size());
    for (std::size_t i = 0; i < reply.body.size(); ++i) bytes[i] = static_cast<unsigned char>(reply.body[i]);
    return CloudResponse{reply.status, base::Json(std::move(bytes))};
  }

  // 11: any other reply is JSON.
  base::Json body = nullptr;
  if (!reply.body.empty()) {
    auto parsed = base::parse_strict_json(reply.body);
    if (!parsed) return refuse(kInvalidCloudResponse);
    body = std::move(*parsed);
  }
  const bool sign_in = route == CloudRoute::anonymous_sign_in || route == CloudRoute::verify_email_code;
  std::optional<CloudSession> new_session;
  if (sign_in) {
    base::Result<CloudSession> read = read_cloud_session(body);
    if (!read || !valid_session_token(read.value())) return refuse(kInvalidCloudResponse);
    new_session = std::move(read.value());
  }
  const CloudSession* in_use = new_session ? &*new_session : session;

  const FoundSnapshot found = find_snapshot(body);
  if (!found.value && rule.snapshot_required) return refuse(kInvalidCloudResponse);
  base::Json snapshot = nullptr;
  if (found.value) {
    base::Result<SignedSnapshot> read = read_signed_snapshot(*found.value);
    if (!read || !in_use) return refuse(kInvalidCloudResponse);
    if (!verify_signed_snapshot(read.value(), *in_use, client.config.snapshot_key))
      return refuse(kInvalidCloudSnapshot);
    snapshot = *found.value;
    if (found.is_reply) strip_top_level(snapshot);
  }

  base::Json data;
  if (sign_in) {
    const base::Json* email = member(body, "email");
    std::optional<std::string> bound;
    if (email && email->is_string()) bound = email->get<std::string>();
    data = base::Json::object();
    data["accountId"] = new_session->account_id;
    data["email"] = bound ? base::Json(*bound) : base::Json(nullptr);
    data["snapshot"] = std::move(snapshot);
    if (base::Status s = store(client, *cache, Credentials{stored.device_id, *new_session, bound, false}); !s)
      return Answer::failure(s.error());
  } else if (route == CloudRoute::send_email_code) {
    data = nullptr;
  } else if (route == CloudRoute::sign_out) {
    if (base::Status s = store(client, *cache, signed_out(stored)); !s) return Answer::failure(s.error());
    data = nullptr;
  } else if (route == CloudRoute::account_state) {
    data = base::Json::object();
    data["accountId"] = stored.session->account_id;
    data["email"] = stored.email ? base::Json(*stored.email) : base::Json(nullptr);
    data["snapshot"] = std::move(snapshot);
  } else {
    data = std::move(body);
  }
  // What reaches a page never carries a token or a secret, however deep.
  strip_session_secrets(data);
  return CloudResponse{reply.status, std::move(data)};
}

CredentialsFile credentials_file_of(const CloudConfig& config, base::Result<std::filesystem::path> secret_folder) {
  CredentialsFile file;
  file.path = config.credentials_path;
  file.secret_folder = std::move(secret_folder);
  file.entropy = config.protection_entropy;
  file.random = config.random;
  return file;
}

}  // namespace cloud
