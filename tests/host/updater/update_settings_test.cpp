/*
 * Checks which host, port and authority the built-in settings yield, and that an unusable origin
 * or a missing key yields no service at all.
 */
#include "updater/update_settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(UpdateSettings, TheServiceTheyName) {
  struct Case {
    const char* origin;
    const char* key;
    std::optional<std::tuple<std::string, std::string, std::uint16_t>> service;
  };
  // Without a port in the origin it is 443, and the authority then shows none.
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
    // Both sides are empty here, as the ASSERT has shown, so there is nothing to dereference.
    if (!service) continue;
    EXPECT_EQ(std::tuple(service->authority, service->host, service->port), *c.service);
  }
}

}  // namespace
