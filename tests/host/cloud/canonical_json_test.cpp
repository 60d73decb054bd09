// The canonical text that signatures and the work metadata header are made
// over: sorted members, no white space, and numbers by the mode's rule.
#include "cloud/canonical_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/strict_json.hpp"
#include "cloud/number_text.hpp"
#include "support/files.hpp"
#include "support/source_tree.hpp"

namespace {

using base::Json;
using cloud::canonical_json;
using cloud::CanonicalNumbers;

Json parse(const std::string& text) {
  auto json = base::parse_strict_json(text);
  if (!json) ADD_FAILURE() << "unparsable fixture " << text;
  return json.value_or(Json());
}

// Each expected text is what JSON.stringify writes for the number.
TEST(CanonicalJson, NumbersAreWrittenAsThePagesWriteThem) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {2.5e-5, "0.000025"},
      {-0.0, "0"},
      {5e-324, "5e-324"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {100.0, "100"},
      {1.23e-18, "1.23e-18"},
      {-1e-7, "-1e-7"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1152921504606846976.0, "1152921504606847000"},
      {123456789012345680000.0, "123456789012345680000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cloud::ecmascript_number_text(c.value), std::optional<std::string>(c.text));
    EXPECT_EQ(canonical_json(Json(c.value), CanonicalNumbers::page_numbers), std::optional<std::string>(c.text));
  }
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(cloud::ecmascript_number_text(bad), std::nullopt);
    EXPECT_EQ(canonical_json(Json(bad), CanonicalNumbers::page_numbers), std::nullopt);
  }
}

// As the page reads numbers: whole numbers past 2^53 become the nearest
// double, exponents and trailing zeros are the page's own writing.
TEST(CanonicalJson, PageNumbersReadFromTextAsThePageReadsThem) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {"[1152921504606846976]", "[1152921504606847000]"},
      {"[9007199254740993]", "[9007199254740992]"},
      {"[-9007199254740993]", "[-9007199254740992]"},
      {"[1.50]", "[1.5]"},
      {"[2.0]", "[2]"},
      {"[1E3]", "[1000]"},
      {"[-0]", "[0]"},
      {"[-0.0]", "[0]"},
      {R"({"eyes":[0.25,0.75],"aspect":1.6,"ink":{"gold":0.125}})",
       R"({"aspect":1.6,"eyes":[0.25,0.75],"ink":{"gold":0.125}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(canonical_json(parse(c.json), CanonicalNumbers::page_numbers), std::optional<std::string>(c.text));
  }
}

TEST(CanonicalJson, SnapshotsTakeSafeIntegersOnly) {
  struct Case {
    const char* json;
    const char* text;  // nullptr: no canonical text
  };
  const Case cases[] = {
      {"[0, -1, 42]", "[0,-1,42]"},
      {"[9007199254740991]", "[9007199254740991]"},
      {"[-9007199254740991]", "[-9007199254740991]"},
      {"[9007199254740992]", nullptr},
      {"[-9007199254740992]", nullptr},
      {"[18446744073709551615]", nullptr},
      {"[0.5]", nullptr},
      {R"({"deep":{"inside":[1,{"ratio":0.5}]}})", nullptr},
      {"[1.0]", nullptr},  // whole, but written as a fraction
      {"[1e2]", nullptr},
      {"[-0]", "[0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto text = canonical_json(parse(c.json), CanonicalNumbers::safe_integers);
    if (c.text) {
      EXPECT_EQ(text, std::optional<std::string>(c.text));
    } else {
      EXPECT_EQ(text, std::nullopt);
    }
  }
}

// Members by the bytes of their keys at every depth: upper case before
// lower case, a prefix before what extends it, multi-byte UTF-8 last;
// arrays keep their order; strings as the host writes JSON everywhere.
TEST(CanonicalJson, MembersAreSortedByTheirBytesWithoutWhiteSpace) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {R"({ "b": 1, "a": 2, "B": 3, "_": 4, "A": 5 })", R"({"A":5,"B":3,"_":4,"a":2,"b":1})"},
      {R"({"ab": 1, "a": 2, "é": 3, "z": 4, "Z": 5})", R"({"Z":5,"a":2,"ab":1,"z":4,"é":3})"},
      {R"({"outer": {"y": [3, 1, {"d": null, "c": true}], "x": false}})",
       R"({"outer":{"x":false,"y":[3,1,{"c":true,"d":null}]}})"},
      {R"({"s": "quote \" slash \\ / tab \t unit \u001f é 🐟"})",
       "{\"s\":\"quote \\\" slash \\\\ / tab \\t unit \\u001f é 🐟\"}"},
      {R"({"k\nkey": "v"})", R"({"k\nkey":"v"})"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"\"text\"", "\"text\""},
      {"null", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    for (CanonicalNumbers numbers : {CanonicalNumbers::safe_integers, CanonicalNumbers::page_numbers})
      EXPECT_EQ(canonical_json(parse(c.json), numbers), std::optional<std::string>(c.text));
  }
}

// The table the page's canonical JSON test reads too: both sides must give
// these texts byte for byte (digit keys, astral keys, keys between U+E000
// and U+FFFF, the writers' escaping and numbers).
TEST(CanonicalJson, SharedCasesGiveThePagesTextByteForByte) {
  const std::string table_text =
      test_support::read_bytes(test_support::source_path("tests/support/canonical-json-cases.json"));
  const Json table = parse(table_text);
  ASSERT_TRUE(table.contains("cases") && table["cases"].is_array() && !table["cases"].empty());
  for (const Json& c : table["cases"]) {
    const std::string name = c.at("name").get<std::string>();
    SCOPED_TRACE(name);
    const Json input = parse(c.at("json").get<std::string>());
    const auto expected = std::optional<std::string>(c.at("text").get<std::string>());
    EXPECT_EQ(canonical_json(input, CanonicalNumbers::page_numbers), expected);
    if (c.at("safeIntegers").get<bool>()) EXPECT_EQ(canonical_json(input, CanonicalNumbers::safe_integers), expected);
  }
}

TEST(CanonicalJson, NestingDeeperThanTheReaderAllowsFails) {
  Json deep = Json::array();
  for (std::size_t i = 0; i < base::kMaxJsonDepth; ++i) deep = Json::array({deep});
  EXPECT_EQ(canonical_json(deep, CanonicalNumbers::safe_integers), std::nullopt);
  Json allowed = Json::array();
  for (std::size_t i = 1; i < base::kMaxJsonDepth; ++i) allowed = Json::array({allowed});
  EXPECT_TRUE(canonical_json(allowed, CanonicalNumbers::safe_integers).has_value());
}

}  // namespace
