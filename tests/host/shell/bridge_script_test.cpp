#include "shell/bridge_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strict_json.hpp"

namespace {

const std::string kOpen = "settings: Object.freeze(";
const std::string kClose = ") }),\n";

// The settings literal of a bridge script, as written into it.
std::string settings_literal(const std::string& script) {
  const auto start = script.find(kOpen);
  const auto end = script.rfind(kClose);
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return script.substr(start + kOpen.size(), end - start - kOpen.size());
}

// Whatever a value holds, it stays a string inside the literal: the literal
// reads back as the same object, plain ASCII with no '<', and the rest of
// the script is untouched.
TEST(BridgeScript, SettingsAreWrittenAsAnInertLiteral) {
  const std::vector<shell::PageSetting> settings = {
      {"version", "0.1.2"},
      {"quote", "\"}); alert(1); ({\""},
      {"backslash", "\\\"); alert(1); //"},
      {"script", "</script><script>alert(1)</script><!--"},
      {"lines", "a\nb\r\u2028c\u2029d"},
      {"marker", "__TRANSPORT__ __SETTINGS__"},
      {"text", "caf\u00e9 \U0001F41F"},
      {"", ""},
  };
  const std::string transport = "(() => ({ send() {}, onEvent() {} }))";
  const std::string script = shell::make_bridge_script(transport, settings);

  const std::string literal = settings_literal(script);
  for (char c : literal) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7f && c != '<') << static_cast<int>(static_cast<unsigned char>(c));
  }
  std::string error;
  const std::optional<base::Json> read = base::parse_strict_json(literal, &error);
  ASSERT_TRUE(read.has_value()) << error << "\n" << literal;
  base::Json expected = base::Json::object();
  for (const shell::PageSetting& s : settings) expected[s.name] = s.value;
  EXPECT_EQ(*read, expected);

  // The transport once, in its place; no marker left.
  EXPECT_EQ(script.find(transport), script.rfind(transport));
  EXPECT_NE(script.find("const transport = (" + transport + ")();"), std::string::npos);
  const std::string outside = script.substr(0, script.find(kOpen)) + script.substr(script.rfind(kClose));
  EXPECT_EQ(outside.find("__TRANSPORT__"), std::string::npos);
  EXPECT_EQ(outside.find("__SETTINGS__"), std::string::npos);
}

TEST(BridgeScript, BytesThatAreNotUtf8AreReplacedNotThrown) {
  const std::string script = shell::make_bridge_script("t", {{"version", "1\xff\xfe"}});
  const std::optional<base::Json> read = base::parse_strict_json(settings_literal(script));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->at("version"), "1\ufffd\ufffd");
}

TEST(BridgeScript, NoSettingsIsAnEmptyObject) { EXPECT_EQ(settings_literal(shell::make_bridge_script("t", {})), "{}"); }

}  // namespace
