/*
 * Turns a page's JSON into a CloudRequest and a CloudResponse back into JSON, and holds two text
 * helpers, for ids and for URI pieces. Reading first refuses unlisted keys, then opens the record
 * and takes its members by key or by position; a nested reader does the same for the work's
 * metadata, by key alone. Nothing is kept between calls.
 */
#include "cloud/cloud_request.hpp"

#include <array>

#include "base/json_record.hpp"

namespace cloud {
namespace {

// The order is that of the array form: the positions 0 to 7 given in read_cloud_request must
// follow it, and its size is the longest array accepted.
constexpr std::array<std::string_view, 8> kRequestKeys = {"method", "path",        "session",      "expectedAccountId",
                                                          "body",   "contentType", "workMetadata", "ifMatch"};
constexpr std::array<std::string_view, 3> kMetadataKeys = {"kind", "name", "meta"};

template <std::size_t N>
std::optional<std::string> unknown_key(const base::Json& value, const std::array<std::string_view, N>& keys) {
  // An array has no keys to compare, so it passes here and is left to the caller's own check of
  // its shape.
  if (!value.is_object()) return std::nullopt;
  for (const auto& [key, member] : value.items()) {
    bool listed = false;
    for (std::string_view k : keys) listed = listed || key == k;
    // Only its length: the key is the page's text.
    if (!listed) return "an unknown key of " + std::to_string(key.size()) + " bytes";
  }
  return std::nullopt;
}

base::Result<SessionRequirement> read_session_requirement(const base::Json& value) {
  if (value == "none") return SessionRequirement::none;
  if (value == "required") return SessionRequirement::required;
  return base::Result<SessionRequirement>::failure("expected \"none\" or \"required\"");
}

base::Result<base::Json> read_any(const base::Json& value) { return value; }

base::Result<WorkMetadata> read_work_metadata(const base::Json& value) {
  using Answer = base::Result<WorkMetadata>;
  if (!value.is_object()) return Answer::failure("expected an object");
  if (auto key = unknown_key(value, kMetadataKeys)) return Answer::failure(*key);
  base::JsonRecord record = base::JsonRecord::of_object(value);
  WorkMetadata metadata;
  record.required("kind", base::read_string, metadata.kind);
  record.required("name", base::read_string, metadata.name);
  const base::Json* meta = record.find(static_cast<std::size_t>(-1), "meta");
  // An earlier refusal of `kind` or `name` is the one reported; a missing `meta` is named only
  // when those two were read.
  if (!record.failed() && !meta) return Answer::failure("missing `meta`");
  if (meta) metadata.meta = *meta;
  return base::finish_record(record, std::move(metadata));
}

}  // namespace

base::Result<CloudRequest> read_cloud_request(const base::Json& value) {
  using Answer = base::Result<CloudRequest>;
  if (auto key = unknown_key(value, kRequestKeys)) return Answer::failure(*key);
  auto record = base::JsonRecord::open(value, kRequestKeys.size());
  if (!record) return Answer::failure("expected an object or an array of at most 8 values");
  CloudRequest request;
  record->required(0, "method", base::read_string, request.method);
  record->required(1, "path", base::read_string, request.path);
  record->required(2, "session", read_session_requirement, request.session);
  request.expected_account_id = record->optional<std::string>(3, "expectedAccountId", base::read_string);
  request.body = record->optional<base::Json>(4, "body", read_any);
  request.content_type = record->optional<std::string>(5, "contentType", base::read_string);
  request.work_metadata = record->optional<WorkMetadata>(6, "workMetadata", read_work_metadata);
  request.if_match = record->optional<std::string>(7, "ifMatch", base::read_string);
  return base::finish_record(*record, std::move(request));
}

base::Json cloud_response_json(const CloudResponse& response) {
  base::Json out = base::Json::object();
  out["status"] = response.status;
  out["data"] = response.data;
  return out;
}

std::string serialize_cloud_response(const CloudResponse& response) {
  return base::compact_json(cloud_response_json(response));
}

// An id of these characters holds no "/", "?", "%" or ".", so a path piece that passes cannot
// bring in a second piece, a query or an escape.
bool valid_identifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Works byte by byte, so a UTF-8 letter outside ASCII becomes several escapes, and a "%" already
// there becomes "%25": text escaped twice does not come back after one decoding.
std::string escape_uri_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    if (kept) {
      out.push_back(c);
      continue;
    }
    // A byte past 0x7F may be negative as a char and would index kHex out of range; as unsigned,
    // 0xC3 splits into 12 and 3 and gives "%C3".
    const auto b = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0f]);
  }
  return out;
}

}  // namespace cloud
