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
  if (std::string_view(MAREVO_CLOUD_ORIGIN).empty()) {
    for (const char* name : {app::kTestCloudOrigin, app::kTestCloudSnapshotKey, app::kTestCaFile})
      expected_asked.push_back(name);
  }
  // The updater's group is looked at only through its key.
  if (service_build.empty() && std::string_view(MAREVO_UPDATE_KEY).empty())
    expected_asked.push_back("MAREVO_TEST_UPDATE_KEY");
  EXPECT_EQ(env.asked, expected_asked);
  EXPECT_EQ(choice.refusals, expected_refusals);
}

// A 32-byte key in standard base64.
const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(Settings, TheCloudsThreeValuesComeTogether) {
  struct Case {
    const char* what;
    const char* build_origin;
    const char* build_key;
    const char* build_ca;
    std::vector<std::pair<std::string, std::string>> given;
    app::CloudChoice chosen;  // the refusal: only whether there is one
  };
  const std::string origin = "https://127.0.0.1:8443";
  const std::vector<std::pair<std::string, std::string>> all = {
      {app::kTestCloudOrigin, origin}, {app::kTestCloudSnapshotKey, kKey}, {app::kTestCaFile, "/tmp/ca.pem"}};
  auto with = [&](const char* name, std::string value) {
    auto given = all;
    for (auto& [n, v] : given) {
      if (n == name) v = std::move(value);
    }
    return given;
  };
  auto without = [&](const char* name) {
    auto given = all;
    std::erase_if(given, [&](const auto& entry) { return entry.first == name; });
    return given;
  };
  const Case cases[] = {
      {"the build's values, never the variables",
       "https://cloud.example",
       kKey.c_str(),
       "",
       all,
       {"https://cloud.example", kKey, "", ""}},
      {"the build's CA file with them",
       "https://cloud.example:9443",
       kKey.c_str(),
       "/etc/marevo/ca.pem",
       all,
       {"https://cloud.example:9443", kKey, "/etc/marevo/ca.pem", ""}},
      {"nothing given: no cloud, quietly", "", "", "", {}, {}},
      {"empty values count as unset", "", "", "", with(app::kTestCloudOrigin, ""), {"", "", "", "x"}},
      {"the three together", "", "", "", all, {origin, kKey, "/tmp/ca.pem", ""}},
      {"no CA file", "", "", "", without(app::kTestCaFile), {"", "", "", "x"}},
      {"no key", "", "", "", without(app::kTestCloudSnapshotKey), {"", "", "", "x"}},
      {"only an origin", "", "", "", {{app::kTestCloudOrigin, origin}}, {"", "", "", "x"}},
      {"only the CA file, which the updater's tests share: no cloud, quietly",
       "",
       "",
       "",
       {{app::kTestCaFile, "/tmp/ca.pem"}},
       {}},
      {"a plain http origin", "", "", "", with(app::kTestCloudOrigin, "http://127.0.0.1:8443"), {"", "", "", "x"}},
      {"another host", "", "", "", with(app::kTestCloudOrigin, "https://cloud.example:8443"), {"", "", "", "x"}},
      {"no port", "", "", "", with(app::kTestCloudOrigin, "https://127.0.0.1"), {"", "", "", "x"}},
      {"a path", "", "", "", with(app::kTestCloudOrigin, origin + "/v2"), {"", "", "", "x"}},
      {"a key of 31 bytes",
       "",
       "",
       "",
       with(app::kTestCloudSnapshotKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
       {"", "", "", "x"}},
      {"an unpadded key", "", "", "", with(app::kTestCloudSnapshotKey, kKey.substr(0, 43)), {"", "", "", "x"}},
      {"a URL-safe key",
       "",
       "",
       "",
       with(app::kTestCloudSnapshotKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-="),
       {"", "", "", "x"}},
      {"a relative CA file", "", "", "", with(app::kTestCaFile, "ca.pem"), {"", "", "", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEnvironment env;
    for (const auto& [name, value] : c.given) env.values[name] = value;
    const app::CloudChoice choice = app::choose_cloud(c.build_origin, c.build_key, c.build_ca, env.lookup());
    EXPECT_EQ(choice.origin, c.chosen.origin);
    EXPECT_EQ(choice.snapshot_key, c.chosen.snapshot_key);
    EXPECT_EQ(choice.ca_file, c.chosen.ca_file);
    EXPECT_EQ(choice.refusal.empty(), c.chosen.refusal.empty()) << choice.refusal;
    if (!choice.refusal.empty()) {
      EXPECT_TRUE(choice.refusal.starts_with(
          "MAREVO_TEST_CLOUD_ORIGIN, MAREVO_TEST_CLOUD_SNAPSHOT_KEY and MAREVO_TEST_CA_FILE ignored: "))
          << choice.refusal;
      EXPECT_EQ(choice.refusal.find('\n'), std::string::npos);
      // The key is never quoted back.
      EXPECT_EQ(choice.refusal.find("AAEC"), std::string::npos);
    }
    if (*c.build_origin) {
      EXPECT_TRUE(env.asked.empty()) << "a build with a cloud never reads the variables";
    }
  }
}

// The pages never see the cloud: its origin is neither a page setting nor
// a place they may connect to.
TEST(Settings, TheCloudStaysOutOfThePages) {
  app::Settings s{"1.2.3", "", ""};
  s.cloud_origin = "https://127.0.0.1:8443";
  s.cloud_snapshot_key = kKey;
  s.ca_file = "/tmp/ca.pem";
  for (const shell::PageSetting& shown : app::page_settings(s)) {
    EXPECT_EQ(shown.value.find("8443"), std::string::npos) << shown.name;
    EXPECT_EQ(shown.value.find("ca.pem"), std::string::npos) << shown.name;
  }
  EXPECT_TRUE(app::connect_origins(s).empty());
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
