/*
 * Admits a URL by length, characters and literal prefix, and only then passes it to the platform's
 * opener. A refused URL never gets that far.
 */
#include "studio/external_url.hpp"

#include <optional>

#include "base/utf8.hpp"
#include "platform/open_url.hpp"

namespace studio {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::vector<std::string> external_url_prefixes(std::span<const std::string> origins) {
  std::vector<std::string> prefixes;
  // The slash closes the host name: an origin ending in "site" does not admit a URL that goes on
  // as "site.other".
  for (const std::string& origin : origins)
    if (!origin.empty()) prefixes.push_back(origin + "/");
  return prefixes;
}

bool external_url_allowed(std::string_view url, std::span<const std::string> prefixes) {
  if (url.size() > kMaxExternalUrlBytes) return false;
  // The checks below need whole code points: U+00A0 is two bytes in UTF-8.
  const std::optional<std::u32string> code_points = base::decode_utf8(url);
  if (!code_points) return false;
  for (char32_t c : *code_points)
    if (is_control(c) || is_white_space(c)) return false;
  // Bytes are compared as they stand, so letter case counts. An empty prefix would match every URL
  // and is passed over.
  for (const std::string& prefix : prefixes)
    if (!prefix.empty() && url.starts_with(prefix)) return true;
  return false;
}

base::Status open_external_url(const std::string& url, std::span<const std::string> prefixes) {
  if (!external_url_allowed(url, prefixes)) return base::Status::failure(kDisallowedUrl);
  return platform::open_url(url);
}

}  // namespace studio
