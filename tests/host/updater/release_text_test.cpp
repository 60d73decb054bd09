/*
 * Checks the small conversions the updater relies on: time stamps, version numbers, clock seconds,
 * digests and proxy settings. The time stamp, version and proxy tests each run a table through one
 * parser and compare optionals, so a text wrongly refused and a wrong value both fail. The tests
 * share no state and need no order.
 */
#include "updater/release_text.hpp"

#include <gtest/gtest.h>

#include "base/crypto_bytes.hpp"
#include "updater/update_download.hpp"

namespace {

TEST(ReleaseText, TimeStamps) {
  // An empty optional means the text is refused, which keeps refusal apart from 0 and -1, both
  // real times here.
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  // Fraction digits are dropped, not rounded, so 40.999999 s counts as 40. A sign or a blank
  // inside a digit field is refused even when the field has its full width.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2025-06-15T15:06:40Z", 1'750'000'000},
      {"2000-02-29T23:59:59Z", 951'868'799},
      {"2016-12-31T23:59:60Z", 1'483'228'800},  // a leap second is one past the minute
      {"1969-12-31T23:59:59Z", -1},
      // The day is not held to its month: 31 February is early March.
      {"2023-02-31T00:00:00Z", 1'677'801'600},  // 3 March
      {"2024-02-31T00:00:00Z", 1'709'337'600},  // 2 March, a leap year
      {"2025-06-15T15:06:40.999999Z", 1'750'000'000},
      {"2025-06-15T15:06:40+0000Z", 1'750'000'000},
      {"2025-06-15 15:06:40Z", std::nullopt},
      {"2025-06-15T15:06:40", std::nullopt},
      {"2025-06-15T15:06:40z", std::nullopt},
      {"2025-6-15T15:06:40Z", std::nullopt},
      {"2025-13-01T00:00:00Z", std::nullopt},
      {"2025-00-01T00:00:00Z", std::nullopt},
      {"2025-01-32T00:00:00Z", std::nullopt},
      {"2025-01-00T00:00:00Z", std::nullopt},
      {"2025-01-01T24:00:00Z", std::nullopt},
      {"2025-01-01T00:60:00Z", std::nullopt},
      {"2025-01-01T00:00:61Z", std::nullopt},
      {"+025-01-01T00:00:00Z", std::nullopt},
      {"2025-01-01T0 :00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(updater::parse_rfc3339_utc(c.text), c.seconds);
  }
}

TEST(ReleaseText, VersionTriples) {
  using updater::VersionTriple;
  struct Case {
    const char* text;
    std::optional<VersionTriple> triple;
  };
  // The first part is held to 32 unsigned bits: 4294967295 passes, and 4294967296 is refused
  // instead of wrapping to 0. Blanks are dropped around the whole text but not inside it.
  const Case cases[] = {
      {"0.1.2", VersionTriple{0, 1, 2}},
      {" 1.20.300\n", VersionTriple{1, 20, 300}},
      {"4294967295.0.0", VersionTriple{4294967295u, 0, 0}},
      {"007.0.1", VersionTriple{7, 0, 1}},
      {"4294967296.0.0", std::nullopt},
      {"0.1", std::nullopt},
      {"0.1.2.3", std::nullopt},
      {"v0.1.2", std::nullopt},
      {"0.1.2-beta", std::nullopt},
      {"0..2", std::nullopt},
      {"0.1.", std::nullopt},
      {"0.+1.2", std::nullopt},
      {"0. 1.2", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(updater::parse_version_triple(c.text), c.triple);
  }
  // Parts compare as numbers from the left; as text, 0.1.10 would sort before 0.1.2 and the newer
  // release would look older.
  EXPECT_GT(*updater::parse_version_triple("0.1.10"), *updater::parse_version_triple("0.1.2"));
  EXPECT_GT(*updater::parse_version_triple("1.0.0"), *updater::parse_version_triple("0.99.99"));
}

TEST(ReleaseText, ClockAndDigest) {
  using std::chrono::system_clock;
  EXPECT_EQ(updater::unix_time_secs(system_clock::time_point(std::chrono::milliseconds(1'750'000'000'999))),
            1'750'000'000);
  // A clock set before 1970 is held at 0 instead of giving -5.
  EXPECT_EQ(updater::unix_time_secs(system_clock::time_point(std::chrono::seconds(-5))), 0);
  const std::string abc = "abc";
  EXPECT_EQ(updater::digest_hex(base::as_bytes(abc)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ReleaseText, ProxyValues) {
  struct Case {
    const char* value;
    std::optional<std::string> proxy;
  };
  const Case cases[] = {
      {"http://proxy.example:3128/", "proxy.example:3128"},
      {"  proxy.example:3128//  ", "proxy.example:3128"},
      {"user:secret@proxy.example:3128", "user:secret@proxy.example:3128"},
      {"https://proxy.example:3128", std::nullopt},
      {"HTTP://proxy.example:3128", std::nullopt},
      {"socks5://proxy.example:1080", std::nullopt},
      {"http://proxy.example", std::nullopt},
      {"proxy.example", std::nullopt},
      {"http://", std::nullopt},
      {" / ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(updater::usable_proxy(c.value), c.proxy);
  }
}

}  // namespace
