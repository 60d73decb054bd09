/*
 * Checks how the cloud configuration is made from the settings: there is none unless both the
 * origin and the key are set, and with both the origin is split into host and port.
 */
#include "app/cloud_setup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/environment_guard.hpp"
#include "support/scratch_folder.hpp"

namespace {

const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(CloudSetup, AClientNeedsBothOriginAndKeyAndTouchesNoFile) {
  test_support::ScratchFolder scratch;
  test_support::EnvironmentGuard environment;
  // Points the application data folder at an empty scratch folder, so the credentials path can be
  // predicted and a stray write would show in the last check.
  environment.set("LOCALAPPDATA", scratch.path().c_str());

  const app::Settings none{"0.1.2", "", ""};
  EXPECT_FALSE(app::program_cloud_config(none).has_value());
  app::Settings origin_only = none;
  origin_only.cloud_origin = "https://127.0.0.1:8443";
  EXPECT_FALSE(app::program_cloud_config(origin_only).has_value());
  app::Settings key_only = none;
  key_only.cloud_snapshot_key = kKey;
  EXPECT_FALSE(app::program_cloud_config(key_only).has_value());

  app::Settings both = origin_only;
  both.cloud_snapshot_key = kKey;
  both.ca_file = "/tmp/ca.pem";
  // A result inside an optional: absent means the cloud is not set up, while a present one may
  // still carry an error.
  const auto made = app::program_cloud_config(both);
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE(made->ok()) << made->error();
  EXPECT_EQ((*made)->host, "127.0.0.1");
  EXPECT_EQ((*made)->port, 8443);
  EXPECT_EQ((*made)->version, "0.1.2");
  EXPECT_EQ((*made)->ca_file, "/tmp/ca.pem");
  EXPECT_EQ((*made)->credentials_path, scratch.path() / "app.marevo.aquarium" / "cloud-credentials");
  // Making the configuration reads and writes nothing.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
