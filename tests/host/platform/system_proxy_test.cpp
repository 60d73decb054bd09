// Which of the system's proxy answers an HTTPS request takes, and what it
// does when the system cannot say.
#include "platform/system_proxy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/fixed_proxy_resolver.hpp"

namespace {

// Runs lists of proxy answers through the chooser, then asks through a resolver with fixed
// answers. There are three outcomes: a proxy's host and port, a straight connection, or nothing,
// in which case the request is not sent. Answers are tried in order and unusable ones are skipped,
// so SOCKS blocks a request only when nothing usable follows.
TEST(SystemProxy, TheFirstAnswerTheHttpsLayerCanUseWins) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    std::optional<std::string> expected;  // "": straight; none: not sent
  };
  // The scheme and a lone trailing slash are removed, while credentials stay. The scheme must be
  // in lower case.
  const Case cases[] = {
      {"no proxy", {"direct://"}, ""},
      {"an HTTP proxy", {"http://proxy.example:3128"}, "proxy.example:3128"},
      {"with a trailing slash", {"http://10.0.0.1:8080/"}, "10.0.0.1:8080"},
      {"with the user's credentials", {"http://me:pw@proxy.example:3128"}, "me:pw@proxy.example:3128"},
      {"an IPv6 proxy", {"http://[::1]:3128"}, "[::1]:3128"},
      {"a PAC list, best first", {"http://a.example:1", "direct://"}, "a.example:1"},
      {"SOCKS first, then an HTTP proxy", {"socks5://s.example:1080", "http://h.example:8080"}, "h.example:8080"},
      {"SOCKS first, then straight", {"socks://s.example:1080", "direct://"}, ""},
      {"SOCKS alone", {"socks5://s.example:1080"}, std::nullopt},
      {"an HTTPS proxy alone", {"https://p.example:443"}, std::nullopt},
      {"no port", {"http://proxy.example"}, std::nullopt},
      {"a path", {"http://proxy.example:3128/x"}, std::nullopt},
      {"a control byte", {"http://proxy.example:31\n28"}, std::nullopt},
      {"an upper-case scheme", {"HTTP://proxy.example:3128"}, std::nullopt},
      {"no answer at all", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::usable_https_proxy(c.answers), c.expected);
  }
}

TEST(SystemProxy, TheResolverIsAskedForTheAddressAndItsFailureMeansStraight) {
  platform::sim::FixedProxyResolver resolver({"http://proxy.example:3128"});
  EXPECT_EQ(platform::https_proxy_for(&resolver, "https://cloud.example:443/"), "proxy.example:3128");
  // The resolver gets the whole address, port and path included.
  EXPECT_EQ(resolver.urls(), std::vector<std::string>{"https://cloud.example:443/"});
  // From here the fixed answers no longer count: a failed lookup goes straight, unlike a list with
  // nothing usable in it.
  resolver.fail("no PAC script could be fetched");
  EXPECT_EQ(platform::https_proxy_for(&resolver, "https://cloud.example:443/"), "");
  // Having no resolver is allowed and also means straight.
  EXPECT_EQ(platform::https_proxy_for(nullptr, "https://cloud.example:443/"), "");
}

}  // namespace
