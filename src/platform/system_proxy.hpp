#pragma once
// The proxy the system has chosen for an address, asked for each request:
// on Linux what GIO's proxy resolver answers (the desktop's proxy settings,
// a PAC script, the environment). The HTTPS layer tunnels through an HTTP
// proxy with CONNECT and takes no other kind.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace platform {

class ProxyResolver {
 public:
  virtual ~ProxyResolver() = default;
  // The system's answers for `url`, best first, as proxy URIs:
  // "direct://", "http://host:port", "socks5://host:port" and the like; the
  // system's reason when it could not say. Blocks; safe from any thread.
  virtual base::Result<std::vector<std::string>> lookup(const std::string& url) = 0;
};

// GIO's default resolver.
std::shared_ptr<ProxyResolver> make_system_proxy_resolver();

// What an HTTPS request to `url` does about a proxy: "" to go straight to
// the host, "host:port" to tunnel through that HTTP proxy, none when the
// system names only proxies the HTTPS layer cannot use (SOCKS, an HTTPS
// proxy, a malformed answer): the request is then not sent, rather than
// sent around the proxy the user chose. The first usable answer wins, in
// the system's order. A resolver that could not say, or no resolver,
// means straight.
std::optional<std::string> https_proxy_for(ProxyResolver* resolver, const std::string& url);

// The part of `answers` that https_proxy_for takes, for one answer list.
std::optional<std::string> usable_https_proxy(const std::vector<std::string>& answers);

}  // namespace platform
