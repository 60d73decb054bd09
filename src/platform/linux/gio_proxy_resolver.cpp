// The system's proxy on Linux: GIO's default resolver, which follows the
// desktop's proxy settings, a PAC script or the environment, whichever the
// session has.
#include <gio/gio.h>

#include "platform/system_proxy.hpp"

namespace platform {
namespace {

class GioProxyResolver final : public ProxyResolver {
 public:
  base::Result<std::vector<std::string>> lookup(const std::string& url) override {
    using Answers = base::Result<std::vector<std::string>>;
    GProxyResolver* resolver = g_proxy_resolver_get_default();  // not ours to free
    if (!resolver) return Answers::failure("no proxy resolver");
    GError* error = nullptr;
    gchar** uris = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
    if (!uris) {
      std::string reason = error && error->message ? error->message : "the proxy lookup failed";
      if (error) g_error_free(error);
      return Answers::failure(std::move(reason));
    }
    std::vector<std::string> answers;
    for (gchar** uri = uris; *uri; ++uri) answers.emplace_back(*uri);
    g_strfreev(uris);
    return answers;
  }
};

}  // namespace

std::shared_ptr<ProxyResolver> make_system_proxy_resolver() { return std::make_shared<GioProxyResolver>(); }

}  // namespace platform
