// The one reader of JSON from outside: call messages and stored records.
#include "base/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// `depth` arrays inside one another around `inner`.
std::string nested_arrays(std::size_t depth, const std::string& inner = "") {
  // A depth of 2 around "1" gives "[[1]]"; with no inner text the innermost array is empty.
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Objects and arrays taking turns, `depth` levels in all.
std::string nested_mixed(std::size_t depth) {
  std::string open, close;
  for (std::size_t i = 0; i < depth; ++i) {
    // Even levels open an object and odd ones an array, so a depth of 2 gives {"k":[1]}.
    open += i % 2 ? "[" : "{\"k\":";
    // Closers go in at the front because the level opened last must close first.
    close.insert(0, i % 2 ? "]" : "}");
  }
  return open + "1" + close;
}

// Returns the reason for a refusal. If the text is accepted after all, the check fails but the run
// goes on; the message shows 80 bytes at most, as some texts here are a megabyte long.
std::string refusal_of(const std::string& text) {
  std::string error;
  EXPECT_FALSE(base::parse_strict_json(text, &error).has_value()) << text.substr(0, 80);
  return error;
}

TEST(StrictJson, RefusesWhatTheLibraryWouldAcceptOrCrashOn) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // exact
  };
  // The limit counts the levels around a value too: 128 levels inside a record make 129. Offsets
  // count bytes from 0, so the NUL after the seven characters of {"a":1} is at 7.
  const Case cases[] = {
      {"arrays past the limit", nested_arrays(129), "nesting deeper than 128"},
      {"objects and arrays past the limit", nested_mixed(129), "nesting deeper than 128"},
      {"objects past the limit inside a record", "{\"a\":1,\"b\":" + nested_mixed(128) + "}",
       "nesting deeper than 128"},
      // Enough to overflow the stack once copied or written, were it read.
      {"sixty thousand arrays", nested_arrays(60000), "nesting deeper than 128"},
      {"content after a NUL byte", "{\"a\":1}\0{\"a\":2}"s, "a NUL byte at offset 7"},
      {"a NUL byte alone", "\0"s, "a NUL byte at offset 0"},
      {"a NUL byte before the value", " \0{}"s, "a NUL byte at offset 1"},
      {"a leading byte-order mark", "\xEF\xBB\xBF{\"a\":1}", "a byte-order mark at the start"},
      {"a repeated key", R"({"a":1,"b":{"c":1,"c":2}})", "duplicate key \"c\""},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_of(c.text), c.reason) << c.what;

  // Just part of this reason is compared, while the reasons in the table have to match exactly.
  EXPECT_NE(refusal_of(R"({"a":1} {"a":2})").find("syntax error"), std::string::npos) << "trailing data";
}

TEST(StrictJson, AcceptsNestingUpToTheLimitAndCountsOnlyOpenLevels) {
  ASSERT_TRUE(base::parse_strict_json(nested_arrays(128)).has_value());
  ASSERT_TRUE(base::parse_strict_json(nested_mixed(128)).has_value());
  // Two deep branches side by side: each closed level is given back.
  const std::string branch = nested_arrays(127);
  // The outer array adds one level to the 127 of a branch, which reaches the limit of 128 exactly.
  // If closed levels still counted, the second branch would go past it.
  auto siblings = base::parse_strict_json("[" + branch + "," + branch + "," + branch + "]");
  ASSERT_TRUE(siblings.has_value());
  EXPECT_EQ(siblings->size(), 3u);
  // The same keys in sibling objects are no repeat.
  EXPECT_TRUE(base::parse_strict_json(R"([{"a":1},{"a":2}])").has_value());
}

TEST(StrictJson, AnEscapedNulAndAByteOrderMarkInsideAStringAreText) {
  auto escaped = base::parse_strict_json(R"({"a":"x\u0000y"})");
  ASSERT_TRUE(escaped.has_value());
  // The escape in the JSON text turns into a real zero byte, so the expected string needs its
  // length of 3 spelled out.
  EXPECT_EQ(escaped->at("a").get<std::string>(), std::string("x\0y", 3));
  auto mark = base::parse_strict_json("[\"\xEF\xBB\xBF\"]");
  ASSERT_TRUE(mark.has_value());
  EXPECT_EQ(mark->at(0).get<std::string>(), "\xEF\xBB\xBF");
}

TEST(StrictJson, AReasonQuotesOnlyAShortPrefixOfALongToken) {
  // 1 << 20 is 1,048,576 bytes, so a reason that quoted the whole token could not stay under the
  // 400 bytes allowed below.
  const std::string long_text(1 << 20, 'x');
  // A raw byte 0x01 inside a string is not valid JSON, so the parser stops there with the long
  // token already read.
  const std::string unfinished = refusal_of("{\"a\":\"" + long_text + "\x01\"}");
  EXPECT_NE(unfinished.find("control character U+0001"), std::string::npos) << unfinished.substr(0, 300);
  EXPECT_NE(unfinished.find("xxx…"), std::string::npos) << unfinished.substr(0, 300);
  EXPECT_LT(unfinished.size(), 400u);

  const std::string repeated = refusal_of("{\"" + long_text + "\":1,\"" + long_text + "\":2}");
  // A repeated key is cut to its first 48 bytes, with the ellipsis inside the quotes.
  EXPECT_EQ(repeated, "duplicate key \"" + std::string(48, 'x') + "…\"");
}

}  // namespace
