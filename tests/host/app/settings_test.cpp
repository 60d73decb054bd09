#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/strict_json.hpp"
#include "support/files.hpp"
#include "support/source_tree.hpp"

namespace {

// An environment of the given variables that notes every name asked for.
struct FakeEnvironment {
  std::map<std::string, std::string> values;
  std::vector<std::string> asked;

  app::EnvironmentLookup lookup() {
    return [this](const std::string& name) -> std::optional<std::string> {
      asked.push_back(name);
      auto it = values.find(name);
      return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  }
};

constexpr const char* kVariable = "MAREVO_TEST_SERVICE_ORIGIN";

TEST(Settings, AnOriginTheBuildLeftEmptyTakesOnlyALoopbackOne) {
  struct Case {
    const char* build;
    const char* given;  // nullptr: unset
    const char* chosen;
    bool refused;
  };
  const std::string long_port = "http://127.0.0.1:" + std::string(40, '1');
  const Case cases[] = {
      // The build's value wins, and the variable is never read.
      {"https://api.example.com", "http://127.0.0.1:8080", "https://api.example.com", false},
      {"https://api.example.com", nullptr, "https://api.example.com", false},
      // Unset or empty: nothing, quietly.
      {"", nullptr, "", false},
      {"", "", "", false},
      // Loopback with a port.
      {"", "http://127.0.0.1:8080", "http://127.0.0.1:8080", false},
      {"", "https://127.0.0.1:443", "https://127.0.0.1:443", false},
      {"", "http://127.0.0.1:1", "http://127.0.0.1:1", false},
      {"", "https://127.0.0.1:65535", "https://127.0.0.1:65535", false},
      // Another host, or one that only starts like ours.
      {"", "http://127.0.0.1.evil:1", "", true},
      {"", "http://localhost:1", "", true},
      {"", "http://10.0.0.1:1", "", true},
      {"", "http://[::1]:1", "", true},
      {"", "http://user@127.0.0.1:1", "", true},
      {"", "http://127.0.0.1:1@evil.example", "", true},
      {"", "https://api.example.com", "", true},
      // Anything after the port.
      {"", "https://127.0.0.1:1/x", "", true},
      {"", "http://127.0.0.1:8080/", "", true},
      {"", "http://127.0.0.1:8080?x", "", true},
      {"", "http://127.0.0.1:8080 https://evil.example", "", true},
      // The port: present, 1-65535, plain digits.
      {"", "http://127.0.0.1:0", "", true},
      {"", "http://127.0.0.1:65536", "", true},
      {"", "http://127.0.0.1:99999", "", true},
      {"", long_port.c_str(), "", true},
      {"", "http://127.0.0.1:", "", true},
      {"", "http://127.0.0.1", "", true},
      {"", "http://127.0.0.1:08080", "", true},
      {"", "http://127.0.0.1:+80", "", true},
      {"", "http://127.0.0.1:-1", "", true},
      {"", "http://127.0.0.1:0x50", "", true},
      // No trimming, no other scheme or spelling.
      {"", " http://127.0.0.1:80", "", true},
      {"", "http://127.0.0.1:80\n", "", true},
      {"", "HTTP://127.0.0.1:80", "", true},
      {"", "ws://127.0.0.1:80", "", true},
      {"", "//127.0.0.1:80", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.build) + " / " + (c.given ? c.given : "(unset)"));
    FakeEnvironment env;
    if (c.given) env.values[kVariable] = c.given;
    const app::OriginChoice choice = app::choose_origin(c.build, kVariable, env.lookup());
    EXPECT_EQ(choice.value, c.chosen);
    EXPECT_EQ(!choice.refusal.empty(), c.refused) << choice.refusal;
    if (c.refused) {
      EXPECT_TRUE(choice.refusal.starts_with(std::string(kVariable) + " ")) << choice.refusal;
    }
    if (*c.build) {
      EXPECT_TRUE(env.asked.empty()) << "a build with its origin set never reads the variable";
    } else {
      EXPECT_EQ(env.asked, std::vector<std::string>{kVariable});
    }
  }
}

// A refusal is one line of plain text, whatever the variable held.
TEST(Settings, ARefusalQuotesABoundedPlainPieceOfTheValue) {
  const std::string values[] = {
      std::string(100000, 'A'),
      "http://evil.example:1\nMarevo: forged line",
      "http://\x1b[31mred\x1b[0m\r\t\"quoted\"",
      "http://caf\xc3\xa9.example:1 \xff\xfe",
  };
  for (const std::string& value : values) {
    FakeEnvironment env;
    env.values[kVariable] = value;
    const std::string refusal = app::choose_origin("", kVariable, env.lookup()).refusal;
    SCOPED_TRACE(refusal);
    EXPECT_TRUE(refusal.starts_with(std::string(kVariable) + " ignored: \""));
    EXPECT_LT(refusal.size(), 160u);
    // Printable ASCII, and the ellipsis of a cut value.
    std::string plain = refusal;
    for (auto at = plain.find("…"); at != std::string::npos; at = plain.find("…")) plain.erase(at, 3);
    for (char c : plain) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(static_cast<unsigned char>(c));
    // Only the opening and closing quote of the piece.
    EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '"'), 2);
  }
}

TEST(Settings, TheRecordTakesEachRowByItsRule) {
  FakeEnvironment env;
  env.values = {{"MAREVO_TEST_SERVICE_ORIGIN", "http://127.0.0.1:8080"},
                {"MAREVO_TEST_SITE_ORIGIN", "http://localhost:1"},
                {"MAREVO_TEST_VERSION", "9.9.9"}};
  const app::SettingsChoice choice = app::choose_settings(env.lookup());
  const app::Settings& s = choice.settings;

  EXPECT_EQ(s.version, MAREVO_VERSION);
  const std::string service_build = MAREVO_SERVICE_ORIGIN, site_build = MAREVO_SITE_ORIGIN;
  EXPECT_EQ(s.service_origin, service_build.empty() ? "http://127.0.0.1:8080" : service_build);
  EXPECT_EQ(s.site_origin, site_build);
  std::vector<std::string> expected_asked, expected_refusals;
  if (service_build.empty()) expected_asked.push_back("MAREVO_TEST_SERVICE_ORIGIN");
  if (site_build.empty()) {
    expected_asked.push_back("MAREVO_TEST_SITE_ORIGIN");
    expected_refusals.push_back(
        "MAREVO_TEST_SITE_ORIGIN ignored: \"http://localhost:1\" is not http://127.0.0.1:<port> or "
        "https://127.0.0.1:<port>");
  }
  EXPECT_EQ(env.asked, expected_asked);
  EXPECT_EQ(choice.refusals, expected_refusals);
}

TEST(Settings, WhatThePagesAndThePolicyGet) {
  const app::Settings s{"1.2.3", "", "https://site.example"};
  const std::vector<shell::PageSetting> shown = app::page_settings(s);
  ASSERT_EQ(shown.size(), 3u);
  const std::pair<std::string, std::string> expected[] = {
      {"version", "1.2.3"}, {"serviceOrigin", ""}, {"siteOrigin", "https://site.example"}};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].name, expected[i].first);
    EXPECT_EQ(shown[i].value, expected[i].second);
  }
  EXPECT_EQ(app::connect_origins(s), std::vector<std::string>{"https://site.example"});
  EXPECT_EQ(app::connect_origins({"1.2.3", "https://api.example", "https://site.example"}),
            (std::vector<std::string>{"https://api.example", "https://site.example"}));
  EXPECT_TRUE(app::connect_origins({"1.2.3", "", ""}).empty());
}

// The version is the CMake project's; the front end's package says the same.
TEST(Settings, TheVersionIsTheProjectsAndThePackagesToo) {
  ASSERT_STRNE(MAREVO_VERSION, "");
  std::string error;
  const std::optional<base::Json> package =
      base::parse_strict_json(test_support::read_bytes(test_support::source_path("package.json")), &error);
  ASSERT_TRUE(package.has_value()) << error;
  ASSERT_TRUE(package->contains("version"));
  EXPECT_EQ(package->at("version"), MAREVO_VERSION);
}

}  // namespace
