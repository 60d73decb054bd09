#pragma once
// The origins the program's settings may hold, read at compile time as well
// as at run time, so that a build's values are checked before the program
// exists: an https origin of a plain host and port, and the loopback origin
// a test server listens on. One port rule serves both.
#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// 1-65535 in plain digits: no sign, no leading zero, nothing else.
constexpr std::optional<std::uint16_t> parse_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return std::nullopt;
  unsigned port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

struct HttpsOrigin {
  std::string_view host;
  std::uint16_t port = 443;
};

// "https://" and a host (letters, digits, "." and "-", starting and ending
// with a letter or digit), then optionally ":" and a port, and nothing
// else; none for any other text.
constexpr std::optional<HttpsOrigin> parse_https_origin(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (!text.starts_with(scheme)) return std::nullopt;
  const std::string_view rest = text.substr(scheme.size());
  const std::size_t colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  if (host.empty() || host.size() > 253) return std::nullopt;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (char c : host) {
    if (!alnum(c) && c != '.' && c != '-') return std::nullopt;
  }
  if (!alnum(host.front()) || !alnum(host.back())) return std::nullopt;
  if (colon == std::string_view::npos) return HttpsOrigin{host, 443};
  const std::optional<std::uint16_t> port = parse_port(rest.substr(colon + 1));
  if (!port) return std::nullopt;
  return HttpsOrigin{host, *port};
}

// "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", the port always
// written, nothing after it: no other spelling of the loopback host, and
// no host that only starts like it.
constexpr bool loopback_origin(std::string_view text) {
  for (std::string_view scheme : {std::string_view("http://127.0.0.1:"), std::string_view("https://127.0.0.1:")}) {
    if (text.starts_with(scheme)) return parse_port(text.substr(scheme.size())).has_value();
  }
  return false;
}

// A loopback origin of the https scheme, the only one a client of ours
// that speaks HTTPS alone is pointed at.
constexpr bool loopback_https_origin(std::string_view text) {
  return text.starts_with("https://") && loopback_origin(text);
}

}  // namespace base
