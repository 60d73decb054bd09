#pragma once
// Which web pages the studio may open in the user's browser: only pages of
// the maker's own service host and web site.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace studio {

inline constexpr const char* kDisallowedUrl = "disallowed_url";
inline constexpr std::size_t kMaxExternalUrlBytes = 256;

// Each set origin followed by "/"; an unset (empty) origin gives none, so
// no prefix can match every path.
std::vector<std::string> external_url_prefixes(std::span<const std::string> origins);

// At most kMaxExternalUrlBytes of well-formed UTF-8, no control character
// (U+0000-U+001F, U+007F-U+009F), no white space of any script, and
// beginning with one of `prefixes`.
bool external_url_allowed(std::string_view url, std::span<const std::string> prefixes);

// `open_external_url`: an allowed URL opened in the browser, or
// kDisallowedUrl, or the opener's failure ("shell_execute_failed:" errno).
base::Status open_external_url(const std::string& url, std::span<const std::string> prefixes);

}  // namespace studio
