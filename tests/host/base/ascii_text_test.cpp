#include "base/ascii_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

static_assert(base::trim(" \t x y \r\n") == "x y");
static_assert(base::equal_ignoring_case("Content-Type", "content-TYPE"));

TEST(AsciiText, TrimTakesOnlyAsciiWhiteSpaceAtTheEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t\r\n\f\v", ""},
      {"value", "value"},
      {"  spaced value\t", "spaced value"},
      {" header value\r\n", "header value"},                     // a header line as curl hands it over
      {"a \t b", "a \t b"},                                      // inside, kept
      {"\xc2\xa0no-break\xc2\xa0", "\xc2\xa0no-break\xc2\xa0"},  // not ASCII: kept
      {std::string("\0x\0", 3), std::string("\0x\0", 3)},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(base::trim(text), trimmed) << text;
}

TEST(AsciiText, CaseBlindCompareFoldsOnlyAsciiLetters) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"", "", true},
      {"ABCDEF0123", "abcdef0123", true},
      {"Content-Type", "content-type", true},
      {"Content-Type", "Content-Typ", false},
      {"a", "b", false},
      {"@", "`", false},                // one below 'A' and one below 'a'
      {"[", "{", false},                // one past 'Z' and one past 'z'
      {"\xc3\x89", "\xc3\xa9", false},  // É and é: only ASCII has a case here
  };
  for (const auto& [a, b, same] : cases) {
    EXPECT_EQ(base::equal_ignoring_case(a, b), same) << a << " / " << b;
    EXPECT_EQ(base::equal_ignoring_case(b, a), same) << b << " / " << a;
  }
}

}  // namespace
