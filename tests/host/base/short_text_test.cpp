// Outside text echoed in refusals, cut short.
#include "base/short_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CutText, KeepsShortTextAndCutsLongTextAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string shown;
  };
  const Case cases[] = {
      {"", 4, ""},
      {"abcd", 4, "abcd"},
      {"abcde", 4, "abcd…"},
      // "é" is two bytes: a cut inside it steps back before it.
      {"aé", 2, "a…"},
      {"aéé", 3, "aé…"},
      // A three-byte character cut after one and after two of its bytes.
      {"€€", 4, "€…"},
      {"€€", 5, "€…"},
      {"€", 0, "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::cut_text(c.text, c.max), c.shown) << c.text << " / " << c.max;
}

TEST(CutText, AnEchoedNameKeepsItsFirstSixtyFourBytes) {
  EXPECT_EQ(base::echoed_name("get_tank_state"), "get_tank_state");
  const std::string name(60 << 20, 'n');
  EXPECT_EQ(base::echoed_name(name), std::string(64, 'n') + "…");
}

TEST(QuotedValue, ShowsPrintableAsciiOnlyAndCutsAfterFortyEightBytes) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
      {"", ""},
      // A line break, an escape, a quote and a tab would end or bend the line.
      {"a\nb\x1b[2Jc\"d\te", "a?b?[2Jc?d?e"},
      {std::string("a\0b", 3), "a?b"},
      // Each byte of a character outside ASCII, and DEL, shows as one '?'.
      {"caf\xc3\xa9\x7f", "caf???"},
      {std::string(48, 'v'), std::string(48, 'v')},
      {std::string(49, 'v'), std::string(48, 'v') + "…"},
      {std::string(60 << 20, '\n'), std::string(48, '?') + "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::quoted_value(c.value), c.shown) << c.value.substr(0, 60);
}

}  // namespace
