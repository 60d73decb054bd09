/*
 * Reads the feed's envelope and the release inside it from JSON, both in the same way: parse,
 * insist on an object, then take each key with its type. The first required key that is missing or
 * mistyped makes the whole answer none, so a caller gets a complete value or nothing. Only the
 * shape is judged here; what the format, signature or expiry say is left to the caller.
 */
#include "updater/release.hpp"

#include "base/strict_json.hpp"

namespace updater {
namespace {

// A missing key, null and a value of another type all give none; an empty string is still a string
// and passes.
std::optional<std::string> text_at(const base::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Absent and null alike are none; a value of another type is a fault of
// the document.
bool optional_present(const base::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && !it->is_null();
}

std::optional<Artifact> read_artifact(const base::Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> url = text_at(value, "url");
  std::optional<std::string> sha256 = text_at(value, "sha256");
  const auto bytes = value.find("bytes");
  // The size must be an unsigned whole number: -5, 12.5 and "12" are all refused before the
  // conversion below could change them.
  if (!url || !sha256 || bytes == value.end() || !bytes->is_number_unsigned()) return std::nullopt;
  return Artifact{std::move(*url), bytes->get<std::uint64_t>(), std::move(*sha256)};
}

}  // namespace

std::optional<Envelope> read_envelope(std::string_view text) {
  const std::optional<base::Json> json = base::parse_strict_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  std::optional<std::string> format = text_at(*json, "format");
  std::optional<std::string> payload = text_at(*json, "payload");
  std::optional<std::string> signature = text_at(*json, "signature");
  if (!format || !payload || !signature) return std::nullopt;
  return Envelope{std::move(*format), std::move(*payload), std::move(*signature)};
}

std::optional<Release> read_release(std::string_view text) {
  const std::optional<base::Json> json = base::parse_strict_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  Release release;
  // Each row pairs a key with the field it fills, so another required text needs only another row.
  // The pointers lead into the local `release`, which outlives the loop.
  const std::pair<const char*, std::string*> required[] = {{"appId", &release.app_id},
                                                           {"platform", &release.platform},
                                                           {"arch", &release.arch},
                                                           {"version", &release.version},
                                                           {"expiresAt", &release.expires_at}};
  for (const auto& [key, field] : required) {
    std::optional<std::string> value = text_at(*json, key);
    if (!value) return std::nullopt;
    *field = std::move(*value);
  }
  // A null "portable" reads as a release without one, but a malformed one, such as a plain string,
  // refuses the whole release.
  if (optional_present(*json, "portable")) {
    release.portable = read_artifact(json->at("portable"));
    if (!release.portable) return std::nullopt;
  }
  // The same rule: a "minVersion" given as the number 3 refuses the release instead of passing for
  // absent.
  if (optional_present(*json, "minVersion")) {
    release.min_version = text_at(*json, "minVersion");
    if (!release.min_version) return std::nullopt;
  }
  return release;
}

}  // namespace updater
