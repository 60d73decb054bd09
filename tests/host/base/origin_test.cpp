#include "base/origin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/https_origin_cases.hpp"

namespace {

// A build's origins are checked by the same rules when it is compiled.
static_assert(base::parse_https_origin("https://cloud.example:8443")->port == 8443);
static_assert(!base::parse_https_origin("http://cloud.example"));
static_assert(base::loopback_origin("http://127.0.0.1:8080"));
// The name is refused although it usually leads to the same machine: the rule compares the
// spelling and resolves nothing.
static_assert(!base::loopback_origin("http://localhost:8080"));
static_assert(base::loopback_https_origin("https://127.0.0.1:8443"));
static_assert(!base::loopback_https_origin("http://127.0.0.1:8443"));

TEST(Origin, AnHttpsOriginIsAPlainHostAndPort) {
  for (const auto& c : test_support::kHttpsOriginCases) {
    SCOPED_TRACE(c.origin);
    const auto parsed = base::parse_https_origin(c.origin);
    ASSERT_EQ(parsed.has_value(), c.host != nullptr);
    // A refused origin has no host or port to compare, and the assertion above has already matched
    // it with a null host.
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
  }
}

TEST(Origin, APortIsPlainDigitsUpTo65535) {
  // -1 marks a text to refuse. The upper edge lies between 65535 and 65536, and "08080" fails for
  // its leading zero although its value would fit.
  const std::pair<const char*, int> cases[] = {
      {"1", 1},      {"443", 443},  {"65535", 65535}, {"", -1},       {"0", -1},
      {"08080", -1}, {"65536", -1}, {"99999", -1},    {"100000", -1}, {"+80", -1},
      {"-1", -1},    {"0x50", -1},  {"80 ", -1},      {" 80", -1},    {"8a", -1},
  };
  for (const auto& [digits, port] : cases) {
    SCOPED_TRACE(digits);
    const auto parsed = base::parse_port(digits);
    ASSERT_EQ(parsed.has_value(), port >= 0);
    if (parsed) {
      EXPECT_EQ(*parsed, port);
    }
  }
}

// The loopback rule is the one every test variable and build value meets:
// 127.0.0.1 spelled so, a port, nothing after it.
TEST(Origin, ALoopbackOriginIsOnly127001WithAPort) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8080", true},
      {"https://127.0.0.1:443", true},
      {"http://127.0.0.1:1", true},
      {"https://127.0.0.1:65535", true},
      {"http://127.0.0.1", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1:0", false},
      {"http://localhost:1", false},
      {"http://127.0.0.1.example.com:1", false},
      {"https://127.0.0.1.example.com:1", false},
      {"http://127.0.0.10:1", false},
      {"http://[::1]:1", false},
      {"http://user@127.0.0.1:1", false},
      {"http://127.0.0.1:1@evil.example", false},
      {"http://127.0.0.1:1/", false},
      {"HTTP://127.0.0.1:80", false},
      {"ws://127.0.0.1:80", false},
      {"", false},
  };
  for (const auto& [origin, ok] : cases) {
    EXPECT_EQ(base::loopback_origin(origin), ok) << origin;
    const bool https = std::string_view(origin).starts_with("https://");
    EXPECT_EQ(base::loopback_https_origin(origin), ok && https) << origin;
  }
}

}  // namespace
