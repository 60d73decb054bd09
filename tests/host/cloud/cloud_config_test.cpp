/*
 * Checks how make_cloud_config turns an origin, a key and file paths into a configuration or an
 * error. One test walks the shared origin table, where a null host marks an origin to refuse. The
 * other reads back the fields of one accepted configuration and then tries keys that must fail.
 */
#include "cloud/cloud_config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/https_origin_cases.hpp"

namespace {

const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(CloudConfig, TheOriginRule) {
  for (const auto& c : test_support::kHttpsOriginCases) {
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
  // Each byte must equal its index, so a decode that shifts, reverses or drops bytes is noticed.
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

  // The refused keys are one without its padding, one of 44 characters that holds only 31 bytes,
  // an empty one, and one with text after the padding.
  for (const std::string& key : {kKey.substr(0, 43), std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
                                 std::string(""), kKey + "AAAA"}) {
    EXPECT_FALSE(cloud::make_cloud_config("https://cloud.example", key, "", "/tmp/c", "0.1.2").ok()) << key;
  }
}

}  // namespace
