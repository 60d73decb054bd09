#include "cloud/cloud_config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(CloudConfig, TheOriginRule) {
  struct Case {
    const char* origin;
    const char* host;  // nullptr: refused
    std::uint16_t port;
  };
  const Case cases[] = {
      {"https://cloud.example", "cloud.example", 443},
      {"https://cloud.example:8443", "cloud.example", 8443},
      {"https://127.0.0.1:1", "127.0.0.1", 1},
      {"https://a:65535", "a", 65535},
      {"https://Cloud-1.Example", "Cloud-1.Example", 443},
      {"http://cloud.example", nullptr, 0},
      {"HTTPS://cloud.example", nullptr, 0},
      {"https://", nullptr, 0},
      {"https://:443", nullptr, 0},
      {"https://cloud.example/", nullptr, 0},
      {"https://cloud.example/v2", nullptr, 0},
      {"https://cloud.example?x", nullptr, 0},
      {"https://user@cloud.example", nullptr, 0},
      {"https://cloud.example:", nullptr, 0},
      {"https://cloud.example:0", nullptr, 0},
      {"https://cloud.example:65536", nullptr, 0},
      {"https://cloud.example:0443", nullptr, 0},
      {"https://cloud.example:44a", nullptr, 0},
      {"https://cloud.example:1:2", nullptr, 0},
      {"https://-cloud.example", nullptr, 0},
      {"https://cloud.example.", nullptr, 0},
      {"https://[::1]:443", nullptr, 0},
      {"https://clo ud.example", nullptr, 0},
      {"https://caf\xc3\xa9.example", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const auto made = cloud::make_cloud_config(c.origin, kKey, "", "/tmp/creds", "0.1.2");
    if (!c.host) {
      EXPECT_FALSE(made.ok());
      continue;
    }
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->host, c.host);
    EXPECT_EQ(made->port, c.port);
  }
}

TEST(CloudConfig, AConfigurationHoldsItsKeyAndSystemSources) {
  const auto made =
      cloud::make_cloud_config("https://cloud.example", kKey, "/etc/ca.pem", "/data/cloud-credentials", "0.1.2");
  ASSERT_TRUE(made.ok()) << made.error();
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(made->snapshot_key[i], i);
  EXPECT_EQ(made->version, "0.1.2");
  EXPECT_EQ(made->ca_file, "/etc/ca.pem");
  EXPECT_EQ(made->credentials_path, "/data/cloud-credentials");
  // The same entropy on every start, and not the key or zeros.
  EXPECT_EQ(made->protection_entropy, cloud::credentials_entropy());
  EXPECT_NE(made->protection_entropy, base::Bytes32{});
  EXPECT_NE(made->protection_entropy, made->snapshot_key);
  EXPECT_TRUE(made->clock && made->random && made->https && made->stop);
  EXPECT_FALSE(made->stop->is_set());

  for (const std::string& key : {kKey.substr(0, 43), std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
                                 std::string(""), kKey + "AAAA"}) {
    EXPECT_FALSE(cloud::make_cloud_config("https://cloud.example", key, "", "/tmp/c", "0.1.2").ok()) << key;
  }
}

}  // namespace
