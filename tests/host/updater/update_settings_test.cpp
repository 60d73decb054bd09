#include "updater/update_settings.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
constexpr const char* kOrigin = "https://127.0.0.1:8443";

TEST(UpdateSettings, TheTestVariablesComeTogetherAndOnlyForALoopbackService) {
  using Given = std::map<std::string, std::string>;
  const Given all = {{"MAREVO_TEST_SERVICE_ORIGIN", kOrigin},
                     {"MAREVO_TEST_UPDATE_KEY", kKey},
                     {"MAREVO_TEST_CA_FILE", "/tmp/ca.pem"}};
  auto with = [&](const char* name, const char* value) {
    Given given = all;
    if (value)
      given[name] = value;
    else
      given.erase(name);
    return given;
  };
  struct Case {
    const char* what;
    const char* build_origin;
    const char* build_key;
    Given given;
    updater::UpdateSettings chosen;
    bool refused;
  };
  const Case cases[] = {
      {"the build's service, never the variables",
       "https://updates.example",
       kKey,
       all,
       {"https://updates.example", kKey, "/etc/marevo/ca.pem", "", ""},
       false},
      {"the build's origin without a key: no variables either",
       "https://updates.example",
       "",
       all,
       {"https://updates.example", "", "/etc/marevo/ca.pem", "", ""},
       false},
      {"nothing given", "", "", {}, {}, false},
      // The origin and the CA file alone belong to the pages and the cloud.
      {"no key: not meant for the updater", "", "", with("MAREVO_TEST_UPDATE_KEY", nullptr), {}, false},
      {"the three together", "", "", all, {kOrigin, kKey, "/tmp/ca.pem", "", ""}, false},
      {"no CA file", "", "", with("MAREVO_TEST_CA_FILE", nullptr), {}, true},
      {"no origin", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", ""), {}, true},
      {"an http origin", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "http://127.0.0.1:8443"), {}, true},
      {"another host", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://updates.example:8443"), {}, true},
      {"a longer host", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1.evil:8443"), {}, true},
      {"no port", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1"), {}, true},
      {"a path", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1:8443/feed"), {}, true},
      {"a key of 31 bytes",
       "",
       "",
       with("MAREVO_TEST_UPDATE_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
       {},
       true},
      {"a relative CA file", "", "", with("MAREVO_TEST_CA_FILE", "ca.pem"), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> asked;
    auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      asked.push_back(name);
      auto it = c.given.find(name);
      return it == c.given.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const updater::UpdateSettingsChoice choice =
        updater::choose_update_settings(c.build_origin, c.build_key, "/etc/marevo/ca.pem", lookup);
    EXPECT_EQ(choice.settings, c.chosen);
    EXPECT_EQ(!choice.refusal.empty(), c.refused) << choice.refusal;
    if (*c.build_origin) EXPECT_TRUE(asked.empty());
    if (c.refused) {
      EXPECT_TRUE(choice.refusal.starts_with(
          "MAREVO_TEST_SERVICE_ORIGIN, MAREVO_TEST_UPDATE_KEY and MAREVO_TEST_CA_FILE ignored: "))
          << choice.refusal;
      EXPECT_EQ(choice.refusal.find('\n'), std::string::npos);
      EXPECT_EQ(choice.refusal.find("AAEC"), std::string::npos) << "the key is never quoted";
    }
  }
}

TEST(UpdateSettings, TheServiceTheyName) {
  struct Case {
    const char* origin;
    const char* key;
    std::optional<std::tuple<std::string, std::string, std::uint16_t>> service;
  };
  const Case cases[] = {
      {"https://updates.example", kKey, std::tuple{"updates.example", "updates.example", 443}},
      {"https://127.0.0.1:8443", kKey, std::tuple{"127.0.0.1:8443", "127.0.0.1", 8443}},
      {"https://updates.example", "", std::nullopt},
      {"", kKey, std::nullopt},
      {"http://127.0.0.1:8443", kKey, std::nullopt},
      {"https://", kKey, std::nullopt},
      {"https://[::1]:8443", kKey, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const auto service = updater::update_service({c.origin, c.key, "", "", ""});
    ASSERT_EQ(service.has_value(), c.service.has_value());
    if (!service) continue;
    EXPECT_EQ(std::tuple(service->authority, service->host, service->port), *c.service);
  }
}

}  // namespace
