/*
 * Decides whether a page's request fits its route's row and builds what is sent for it.
 * request_shape_allowed looks only at which parts are present, and needs no credentials;
 * outgoing_request then checks the values and makes the body and headers. The row's body kind
 * picks the path: no body, a JSON object of exactly the listed fields, or a PNG with its metadata
 * carried in headers. A value that breaks a rule yields none, never a partly built request.
 */
#include "cloud/outgoing_request.hpp"

#include <array>
#include <cstdint>

#include "base/utf8.hpp"
#include "cloud/canonical_json.hpp"

namespace cloud {
namespace {

constexpr std::size_t kMaxFieldBytes = 320;
constexpr std::size_t kMaxIfMatchBytes = 160;
constexpr std::size_t kMaxWorkNameUnits = 40;
constexpr std::size_t kMaxWorkMetaBytes = 8192;
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Unsigned values are accepted before the signed read, so one above the int64 range is not turned
// into a negative number. A fraction type such as 2.0 is refused.
bool non_negative_integer(const base::Json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

bool field_fits(FieldKind kind, const base::Json& value) {
  switch (kind) {
    case FieldKind::text:
      // The limit counts UTF-8 bytes, not characters, and an empty string does not fit.
      return value.is_string() && !value.get_ref<const std::string&>().empty() &&
             value.get_ref<const std::string&>().size() <= kMaxFieldBytes;
    case FieldKind::identifier:
      return value.is_string() && valid_identifier(value.get_ref<const std::string&>());
    case FieldKind::count:
      return non_negative_integer(value);
    case FieldKind::flag:
      return value.is_boolean();
    case FieldKind::object:
      return value.is_object();
  }
  return false;
}

// An object of exactly the row's fields, each of its kind.
bool fields_fit(const BodyFields& fields, const base::Json& body) {
  if (!body.is_object()) return false;
  std::size_t expected = 0;
  for (const BodyField& field : fields) {
    // A row's list ends at the first empty name; slots after it are not looked at.
    if (field.name.empty()) break;
    ++expected;
    const auto it = body.find(field.name);
    if (it == body.end() || !field_fits(field.kind, *it)) return false;
  }
  // Every listed field was found above, so equal counts mean there is nothing extra: a row of two
  // fields refuses a body of three members.
  return body.size() == expected;
}

std::optional<CloudHeader> if_match_header(const std::string& value) {
  if (value.empty() || value.size() > kMaxIfMatchBytes) return std::nullopt;
  for (char c : value) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and be refused
    // as control characters. Refusing those below 32 keeps CR and LF, which would end the header
    // line, out of the value.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return std::nullopt;
  }
  return CloudHeader{"If-Match", value};
}

// The characters ECMAScript counts as white space or line ends, among them the no-break space and
// U+FEFF.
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
    // A code point from U+10000 up takes a surrogate pair in UTF-16: 20 such characters make 40
    // units and fit, 21 make 42 and do not.
    units += c >= 0x10000 ? 2 : 1;
    visible = visible || !js_white_space(c);
  }
  return visible && units <= kMaxWorkNameUnits;
}

std::optional<std::string> png_bytes(const base::Json& body) {
  // The image comes as a JSON array with one number per byte, so its length is the image size and
  // is checked before memory is reserved.
  if (!body.is_array() || body.size() > kMaxWorkBytes) return std::nullopt;
  std::string bytes;
  bytes.reserve(body.size());
  for (const base::Json& element : body) {
    if (!element.is_number_integer()) return std::nullopt;
    // Each number is compared in its own signed or unsigned type before it is narrowed; otherwise
    // 256 would wrap to 0 and pass as a byte.
    if (element.is_number_unsigned() ? element.get<std::uint64_t>() > 255
                                     : (element.get<std::int64_t>() < 0 || element.get<std::int64_t>() > 255))
      return std::nullopt;
    bytes.push_back(static_cast<char>(element.get<std::uint8_t>()));
  }
  if (bytes.size() < kPngSignature.size()) return std::nullopt;
  // Only the eight signature bytes are compared; the rest of the image is not parsed.
  for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != kPngSignature[i]) return std::nullopt;
  }
  return bytes;
}

}  // namespace

// An unsigned request may not name an expected account. A signed one must name it unless the row
// is required_any, so that preparation can compare it with the stored account.
bool request_shape_allowed(const RouteMatch& match, const CloudRequest& request) {
  const CloudRouteRow& row = route_row(match.route);
  const bool expected = request.expected_account_id.has_value();
  if (request.session == SessionRequirement::none) {
    if (row.sessions != RouteSessions::none_only && row.sessions != RouteSessions::none_or_required) return false;
    if (expected) return false;
  } else {
    if (row.sessions == RouteSessions::none_only) return false;
    if (row.sessions != RouteSessions::required_any && !expected) return false;
  }
  const bool upload = row.body == RouteBody::png_bytes;
  // Only image rows take a content type or metadata from the page; for JSON rows the type is set
  // by outgoing_request.
  if (!upload && (request.content_type || request.work_metadata)) return false;
  if (!row.takes_if_match && request.if_match) return false;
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
  const CloudRouteRow& row = route_row(match.route);
  switch (row.body) {
    case RouteBody::absent:
      if (request.body) return std::nullopt;
      return out;
    case RouteBody::json_fields: {
      // A missing body counts as an empty object, which fits only a row that lists no fields.
      base::Json body = request.body ? *request.body : base::Json::object();
      if (!fields_fit(row.fields, body)) return std::nullopt;
      // The device members go in after fields_fit, which would otherwise count them as extra
      // members of the page's body.
      if (row.adds_device_fields) {
        body["deviceId"] = device_id;
        body["deviceName"] = kCloudDeviceName;
        body["appVersion"] = version;
      }
      out.body = base::compact_json(body);
      out.content_type = "application/json";
      return out;
    }
    case RouteBody::png_bytes: {
      // The type must be exactly this text: a parameter after it, or no type at all, is refused.
      if (!request.work_metadata || request.content_type != "image/png") return std::nullopt;
      const WorkMetadata& work = *request.work_metadata;
      if (work.kind != "fish" && work.kind != "plant") return std::nullopt;
      if (!valid_work_name(work.name)) return std::nullopt;
      if (!work.meta.is_object()) return std::nullopt;
      const std::optional<std::string> canonical = canonical_json(work.meta, CanonicalNumbers::page_numbers);
      if (!canonical) return std::nullopt;
      std::string meta = escape_uri_component(*canonical);
      // The limit applies to the escaped text, the form the header carries, and not to the JSON
      // before escaping.
      if (meta.size() > kMaxWorkMetaBytes) return std::nullopt;
      if (!request.body) return std::nullopt;
      // The image is converted after the other checks, as it can mean walking some two million
      // array elements.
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
  // Each case above returns on all its paths, so only a body kind outside the three gets here.
  return std::nullopt;
}

}  // namespace cloud
