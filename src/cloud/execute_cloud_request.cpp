#include "cloud/execute_cloud_request.hpp"

#include <array>
#include <vector>

#include "base/strict_json.hpp"
#include "base/utf8.hpp"
#include "cloud/canonical_json.hpp"
#include "cloud/cloud_client.hpp"
#include "cloud/cloud_errors.hpp"
#include "cloud/cloud_routes.hpp"
#include "cloud/signed_snapshot.hpp"

namespace cloud {
namespace {

using Answer = base::Result<CloudResponse>;

constexpr std::size_t kMaxFieldBytes = 320;
constexpr std::size_t kMaxIfMatchBytes = 160;
constexpr std::size_t kMaxWorkNameUnits = 40;
constexpr std::size_t kMaxWorkMetaBytes = 8192;
constexpr std::size_t kMaxWorkBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxErrorCodeBytes = 64;
constexpr std::size_t kMaxMinVersionBytes = 256;
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

Answer refuse(const char* error) { return Answer::failure(error); }
Answer refused() { return refuse(kInvalidCloudRequest); }

using Keys = std::vector<std::string_view>;

bool has_exactly(const base::Json& object, const Keys& keys) {
  if (!object.is_object() || object.size() != keys.size()) return false;
  for (std::string_view key : keys) {
    if (!object.contains(key)) return false;
  }
  return true;
}

bool text_field(const base::Json& value) {
  if (!value.is_string()) return false;
  const std::size_t size = value.get_ref<const std::string&>().size();
  return size >= 1 && size <= kMaxFieldBytes;
}

bool identifier_field(const base::Json& value) {
  return value.is_string() && valid_identifier(value.get_ref<const std::string&>());
}

bool non_negative_integer(const base::Json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// The fields a sign-in route's body must have, each a short text.
Keys sign_in_keys(CloudRoute route) {
  if (route == CloudRoute::send_email_code) return {"email"};
  if (route == CloudRoute::verify_email_code) return {"email", "code"};
  return {};
}

bool typed_body(CloudRoute route, const base::Json& body) {
  switch (route) {
    case CloudRoute::typing_report:
      return has_exactly(body, {"requestId", "keys", "rhythm"}) && identifier_field(body["requestId"]) &&
             non_negative_integer(body["keys"]) && body["rhythm"].is_object();
    case CloudRoute::open_brush_pack:
      return has_exactly(body, {"requestId", "starter"}) && identifier_field(body["requestId"]) &&
             body["starter"].is_boolean();
    case CloudRoute::spend_ink:
      return has_exactly(body, {"requestId", "workId", "spent"}) && identifier_field(body["requestId"]) &&
             identifier_field(body["workId"]) && body["spent"].is_object();
    case CloudRoute::daily_claim:
      return has_exactly(body, {"requestId"}) && identifier_field(body["requestId"]);
    default:
      return false;
  }
}

// The request's shape against its route's rule.
bool shape_allowed(const RouteMatch& match, const CloudRequest& request) {
  const RouteRule& rule = route_rule(match.route);
  const bool expected = request.expected_account_id.has_value();
  if (request.session == SessionRequirement::none) {
    if (rule.sessions != RouteSessions::none_only && rule.sessions != RouteSessions::none_or_required) return false;
    if (expected) return false;
  } else {
    if (rule.sessions == RouteSessions::none_only) return false;
    if (rule.sessions != RouteSessions::required_any && !expected) return false;
  }
  const bool upload = match.route == CloudRoute::upload_work;
  if (!upload && (request.content_type || request.work_metadata)) return false;
  if (!upload && match.route != CloudRoute::delete_work && request.if_match) return false;
  return true;
}

std::optional<CloudHeader> if_match_header(const std::string& value) {
  if (value.empty() || value.size() > kMaxIfMatchBytes) return std::nullopt;
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return std::nullopt;
  }
  return CloudHeader{"If-Match", value};
}

bool js_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

// Not empty, not white space only, at most 40 UTF-16 units.
bool valid_work_name(std::string_view name) {
  const std::optional<std::u32string> points = base::decode_utf8(name);
  if (!points || points->empty()) return false;
  std::size_t units = 0;
  bool visible = false;
  for (char32_t c : *points) {
    units += c >= 0x10000 ? 2 : 1;
    visible = visible || !js_white_space(c);
  }
  return visible && units <= kMaxWorkNameUnits;
}

std::optional<std::string> png_bytes(const base::Json& body) {
  if (!body.is_array() || body.size() > kMaxWorkBytes) return std::nullopt;
  std::string bytes;
  bytes.reserve(body.size());
  for (const base::Json& element : body) {
    if (!element.is_number_integer()) return std::nullopt;
    if (element.is_number_unsigned() ? element.get<std::uint64_t>() > 255
                                     : (element.get<std::int64_t>() < 0 || element.get<std::int64_t>() > 255))
      return std::nullopt;
    bytes.push_back(static_cast<char>(element.get<std::uint8_t>()));
  }
  if (bytes.size() < kPngSignature.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != kPngSignature[i]) return std::nullopt;
  }
  return bytes;
}

struct Outgoing {
  std::string body;
  std::optional<std::string> content_type;
  std::vector<CloudHeader> extra;
};

// Steps of the body and the upload's headers; none refuses the request.
std::optional<Outgoing> outgoing(const RouteMatch& match, const CloudRequest& request, const Credentials& stored,
                                 const CloudConfig& config) {
  Outgoing out;
  if (request.if_match) {
    auto header = if_match_header(*request.if_match);
    if (!header) return std::nullopt;
    out.extra.push_back(std::move(*header));
  }
  const RouteRule& rule = route_rule(match.route);
  switch (rule.body) {
    case RouteBody::absent:
      if (request.body) return std::nullopt;
      return out;
    case RouteBody::sign_in_fields: {
      base::Json body = request.body ? *request.body : base::Json::object();
      const Keys keys = sign_in_keys(match.route);
      if (!has_exactly(body, keys)) return std::nullopt;
      for (std::string_view key : keys) {
        if (!text_field(body[std::string(key)])) return std::nullopt;
      }
      if (rule.adds_device_fields) {
        body["deviceId"] = stored.device_id;
        body["deviceName"] = kCloudDeviceName;
        body["appVersion"] = config.version;
      }
      out.body = base::compact_json(body);
      out.content_type = "application/json";
      return out;
    }
    case RouteBody::typed_fields:
      if (!request.body || !typed_body(match.route, *request.body)) return std::nullopt;
      out.body = base::compact_json(*request.body);
      out.content_type = "application/json";
      return out;
    case RouteBody::png_bytes: {
      if (!request.work_metadata || request.content_type != "image/png") return std::nullopt;
      const WorkMetadata& work = *request.work_metadata;
      if (work.kind != "fish" && work.kind != "plant") return std::nullopt;
      if (!valid_work_name(work.name)) return std::nullopt;
      if (!work.meta.is_object()) return std::nullopt;
      const std::optional<std::string> canonical = canonical_json(work.meta, CanonicalNumbers::page_numbers);
      if (!canonical) return std::nullopt;
      std::string meta = escape_uri_component(*canonical);
      if (meta.size() > kMaxWorkMetaBytes) return std::nullopt;
      if (!request.body) return std::nullopt;
      std::optional<std::string> bytes = png_bytes(*request.body);
      if (!bytes) return std::nullopt;
      out.extra.push_back({"X-MR-Work-Kind", work.kind});
      out.extra.push_back({"X-MR-Work-Name", escape_uri_component(work.name)});
      out.extra.push_back({"X-MR-Work-Meta", std::move(meta)});
      out.body = std::move(*bytes);
      out.content_type = "image/png";
      return out;
    }
  }
  return std::nullopt;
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

bool usable_code(const std::string& code) {
  if (code.empty() || code.size() > kMaxErrorCodeBytes) return false;
  for (char c : code) {
    if (!(c >= 'a' && c <= 'z') && c != '_') return false;
  }
  return true;
}

const base::Json* member(const base::Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

bool session_code(const std::string& code) {
  return code == "session_expired" || code == "session_revoked" || code == "invalid_session" || code == "unauthorized";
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

base::Json cloud_error_data(unsigned status, std::string_view body) {
  base::Json reply = nullptr;
  if (!body.empty()) {
    if (auto parsed = base::parse_strict_json(body)) reply = std::move(*parsed);
  }
  const base::Json* error = member(reply, "error");
  const base::Json& source = error ? *error : reply;
  std::string code;
  if (source.is_string()) {
    code = source.get<std::string>();
  } else if (const base::Json* c = member(source, "code"); c && c->is_string()) {
    code = c->get<std::string>();
  } else if (const base::Json* top = member(reply, "code"); top && top->is_string()) {
    code = top->get<std::string>();
  }
  if (!usable_code(code))
    code = status == 401 ? "unauthorized" : status == 426 ? "upgrade_required" : "cloud_http_error";

  const std::array<const base::Json*, 2> holders = {&reply, error};
  base::Json retry_after = nullptr;
  for (const base::Json* holder : holders) {
    const base::Json* r = holder ? member(*holder, "retryAfter") : nullptr;
    if (r && non_negative_integer(*r)) {
      retry_after = *r;
      break;
    }
  }
  base::Json min_version = nullptr;
  for (const base::Json* holder : holders) {
    const base::Json* v = holder ? member(*holder, "minVersion") : nullptr;
    if (v && v->is_string() && v->get_ref<const std::string&>().size() <= kMaxMinVersionBytes) {
      min_version = *v;
      break;
    }
  }
  base::Json data = base::Json::object();
  data["code"] = code;
  data["retryAfter"] = retry_after;
  data["minVersion"] = min_version;
  return data;
}

Answer execute_cloud_request(CloudClient& client, const CloudRequest& request, bool host_only) {
  // 1-2: the route and the request's shape.
  const std::optional<RouteMatch> match = match_cloud_route(request.method, request.path, host_only);
  if (!match || !shape_allowed(*match, request)) return refused();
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
  std::optional<Outgoing> out = outgoing(*match, request, stored, client.config);
  if (!out) return refused();

  // 8: the exchange.
  CloudHttpResult result = cloud_http_request(client.config, session, request.method, request.path, out->body,
                                              out->content_type, out->extra);
  if (auto* failure = std::get_if<CloudHttpFailure>(&result)) return refuse(transport_error(*failure));
  CloudHttpReply& reply = std::get<CloudHttpReply>(result);

  // 9: outside 2xx the page gets the status and the error data.
  if (reply.status < 200 || reply.status > 299) {
    base::Json data = cloud_error_data(reply.status, reply.body);
    if ((reply.status == 401 || reply.status == 403) && session && session_code(data["code"].get<std::string>())) {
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
