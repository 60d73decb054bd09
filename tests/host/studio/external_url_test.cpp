// Which URLs the studio may hand to the browser.
#include "studio/external_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Prefixes = std::vector<std::string>;

const Prefixes kService = {"https://svc.test/"};
const Prefixes kBoth = {"https://svc.test/", "https://site.test/"};

// `https://svc.test/pool/` padded with 'a' to `bytes` bytes.
std::string url_of_size(std::size_t bytes) {
  // The fixed part is 22 bytes long, so a request for 256 bytes appends 234 letters. A size under
  // 22 would cut the address short instead of padding it.
  std::string url = "https://svc.test/pool/";
  url.resize(bytes, 'a');
  return url;
}

std::string with(std::string tail) { return "https://svc.test/pool/" + tail; }

TEST(ExternalUrl, OnlyPagesUnderAPrefixWithoutControlsOrWhiteSpace) {
  struct Case {
    const char* what;
    std::string url;
    Prefixes prefixes;
    bool allowed;
  };
  // The length limit counts bytes and is inclusive: 256 passes, 257 does not. Text outside ASCII
  // is allowed, but control characters and white space are refused over the whole Unicode range,
  // as is malformed UTF-8. The bytes C0 A0, for example, would come out as a plain space in a
  // lenient decoder. The U+0000 case gives its length of 3, since a C string would end at the zero
  // byte.
  const Case cases[] = {
      {"the pool page", "https://svc.test/pool/", kService, true},
      {"the second prefix", "https://site.test/help", kBoth, true},
      {"a page in another script", with("水槽"), kService, true},
      {"the loopback test origin", "http://127.0.0.1:8123/pool/", {"http://127.0.0.1:8123/"}, true},
      {"256 bytes", url_of_size(256), kService, true},
      {"257 bytes", url_of_size(257), kService, false},
      {"the plain scheme", "http://svc.test/pool/", kService, false},
      {"a space", with("a b"), kService, false},
      {"a tab", with("a\tb"), kService, false},
      {"U+0000", with(std::string("a\0b", 3)), kService, false},
      {"U+001F", with("\x1F"), kService, false},
      {"U+007F", with("\x7F"), kService, false},
      {"U+0085", with("\xC2\x85"), kService, false},
      {"U+009F", with("\xC2\x9F"), kService, false},
      {"U+00A0", with("\xC2\xA0"), kService, false},
      {"U+2028", with("\xE2\x80\xA8"), kService, false},
      {"U+3000", with("\xE3\x80\x80"), kService, false},
      {"a stray continuation byte", with("\x80"), kService, false},
      {"a space in an overlong form", with("\xC0\xA0"), kService, false},
      {"a cut-off sequence", with("\xE3\x80"), kService, false},
      {"a surrogate", with("\xED\xA0\x80"), kService, false},
      {"a host that only begins like the service's", "https://svc.test.evil/", kService, false},
      {"the origin without its slash", "https://svc.test", kService, false},
      {"user info before another host", "https://svc.test@evil.test/", kService, false},
      {"a local file", "/etc/passwd", kService, false},
      {"no prefixes", "https://svc.test/pool/", {}, false},
      {"an empty prefix", "/etc/passwd", {""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(studio::external_url_allowed(c.url, c.prefixes), c.allowed);
  }
}

TEST(ExternalUrl, AnUnsetOriginGivesNoPrefix) {
  // An empty origin must be dropped before the slash is added. Otherwise it would become the
  // prefix "/", and /etc/passwd would begin with it.
  const std::vector<std::string> one_set = {"https://svc.test", ""};
  EXPECT_EQ(studio::external_url_prefixes(one_set), Prefixes{"https://svc.test/"});
  const std::vector<std::string> none_set = {"", ""};
  const Prefixes none = studio::external_url_prefixes(none_set);
  EXPECT_TRUE(none.empty());
  // An empty list allows nothing; it does not mean that there is no restriction.
  EXPECT_FALSE(studio::external_url_allowed("/etc/passwd", none));
}

}  // namespace
