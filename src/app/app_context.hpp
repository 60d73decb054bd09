#pragma once
// The application configuration: identity, the tank window, the page
// policy, the command permissions, the embedded assets and the default
// window icon. Assembled once at start-up from what the build compiled in.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/context.hpp"

namespace app {

// Names the application-data folders; never change it, or users lose
// their data.
inline constexpr std::string_view kAppIdentifier = "app.marevo.aquarium";

// Fails only when the embedded icon cannot be decoded (a build fault).
base::Result<shell::Context> generate_app_context();

// A Brotli-compressed PNG as RGBA pixels (rows top to bottom, no padding).
base::Result<shell::Icon> decode_icon(const shell::Asset& png);

// "allow-…" and "deny-…" for every routed command, in table order.
std::vector<std::string> permission_names();

// An origin fit for connect-src: empty (unset), or an https origin, or a
// loopback http one, with nothing after the host and port.
constexpr bool valid_connect_origin(std::string_view origin) {
  if (origin.empty()) return true;
  std::string_view rest;
  if (origin.starts_with("https://")) {
    rest = origin.substr(8);
  } else if (origin.starts_with("http://127.0.0.1") || origin.starts_with("http://localhost")) {
    rest = origin.substr(7);
  } else {
    return false;
  }
  if (rest.empty()) return false;
  for (char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

}  // namespace app
