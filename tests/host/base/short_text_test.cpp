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

}  // namespace
