#include "cloud/outgoing_request.hpp"

#include <array>
#include <vector>

#include "base/utf8.hpp"
#include "cloud/canonical_json.hpp"

namespace cloud {
namespace {

constexpr std::size_t kMaxFieldBytes = 320;
constexpr std::size_t kMaxIfMatchBytes = 160;
constexpr std::size_t kMaxWorkNameUnits = 40;
constexpr std::size_t kMaxWorkMetaBytes = 8192;
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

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

// Steps of the body and the upload's headers; none refuses the request.

}  // namespace

bool request_shape_allowed(const RouteMatch& match, const CloudRequest& request) {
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

std::optional<OutgoingRequest> outgoing_request(const RouteMatch& match, const CloudRequest& request,
                                                std::string_view device_id, std::string_view version) {
  OutgoingRequest out;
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
        body["deviceId"] = device_id;
        body["deviceName"] = kCloudDeviceName;
        body["appVersion"] = version;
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

}  // namespace cloud
