// Which of the system's proxy answers the HTTPS layer can take: straight,
// or an HTTP proxy's host and port to tunnel through.
#include <string_view>

#include "platform/system_proxy.hpp"

namespace platform {
namespace {

// "http://[user:password@]host:port[/]" as the part after the scheme; none
// for any other form. A port is required: GIO always writes one.
std::optional<std::string> http_proxy_address(std::string_view uri) {
  constexpr std::string_view kScheme = "http://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  while (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == rest.size() ||
      rest.substr(colon + 1).find(']') != std::string_view::npos)
    return std::nullopt;
  for (char c : rest.substr(colon + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  for (char c : rest) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7f) return std::nullopt;
  }
  return std::string(rest);
}

}  // namespace

std::optional<std::string> usable_https_proxy(const std::vector<std::string>& answers) {
  for (const std::string& answer : answers) {
    if (answer == "direct://") return std::string();
    if (std::optional<std::string> proxy = http_proxy_address(answer)) return proxy;
  }
  return std::nullopt;
}

std::optional<std::string> https_proxy_for(ProxyResolver* resolver, const std::string& url) {
  if (!resolver) return std::string();
  const base::Result<std::vector<std::string>> answers = resolver->lookup(url);
  if (!answers) return std::string();
  return usable_https_proxy(answers.value());
}

}  // namespace platform
