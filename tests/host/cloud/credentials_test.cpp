// The credentials record and its protected file: read in either form and
// checked, written whole in one key order, created fresh when missing, and
// never repaired or replaced when it cannot be read or written.
#include "cloud/credentials.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/strict_json.hpp"
#include "cloud/credentials_file.hpp"
#include "platform/local_secret.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using cloud::CloudSession;
using cloud::Credentials;

constexpr const char* kDeviceId = "00010203-0405-4607-8809-0a0b0c0d0e0f";

const Credentials kSignedIn{kDeviceId, CloudSession{"acc-1", "tok", "s3cr3t"}, "fish@example.com", false};

TEST(CredentialsRecord, DeviceIdsAreVersionFourInLowerCase) {
  struct Case {
    std::array<std::uint8_t, 16> bytes;
    const char* id;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, kDeviceId},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {{}, "00000000-0000-4000-8000-000000000000"},
      {{0xde, 0xad, 0xbe, 0xef, 0, 0, 0x5a, 0, 0x7c}, "deadbeef-0000-4a00-bc00-000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cloud::device_id_from_bytes(c.bytes), c.id);
    EXPECT_TRUE(cloud::valid_device_id(c.id)) << c.id;
  }
  for (const char* bad : {"00010203-0405-4607-8809-0A0B0C0D0E0F", "00010203-0405-1607-8809-0a0b0c0d0e0f",
                          "00010203-0405-4607-c809-0a0b0c0d0e0f", "000102030405460788090a0b0c0d0e0f",
                          "00010203-0405-4607-8809-0a0b0c0d0e0", "{00010203-0405-4607-8809-0a0b0c0d0e0f}",
                          "00010203_0405_4607_8809_0a0b0c0d0e0f", "00010203-0405-4607-8809-0a0b0c0d0e0g", ""})
    EXPECT_FALSE(cloud::valid_device_id(bad)) << bad;
}

TEST(CredentialsRecord, WrittenWithEveryKeyInOrder) {
  EXPECT_EQ(cloud::credentials_json(kSignedIn),
            R"({"device_id":"00010203-0405-4607-8809-0a0b0c0d0e0f","session":{"accountId":"acc-1",)"
            R"("sessionToken":"tok","sessionSecret":"s3cr3t"},"email":"fish@example.com","reauth_required":false})");
  EXPECT_EQ(cloud::credentials_json(Credentials{kDeviceId, std::nullopt, std::nullopt, true}),
            R"({"device_id":"00010203-0405-4607-8809-0a0b0c0d0e0f","session":null,"email":null,)"
            R"("reauth_required":true})");
}

TEST(CredentialsRecord, ReadInEitherForm) {
  const std::string id = std::string("\"") + kDeviceId + "\"";
  const std::string session = R"({"accountId":"acc-1","sessionToken":"tok","sessionSecret":"s3cr3t"})";
  struct Case {
    std::string text;
    Credentials expected;
  };
  const Case cases[] = {
      {cloud::credentials_json(kSignedIn), kSignedIn},
      {"[" + id + "," + session + R"(,"fish@example.com",false])", kSignedIn},
      {R"({"email":"fish@example.com","later":[1,2],"session":)" + session + R"(,"device_id":)" + id + "}", kSignedIn},
      {R"({"device_id":)" + id + "}", Credentials{kDeviceId, std::nullopt, std::nullopt, false}},
      {"[" + id + "]", Credentials{kDeviceId, std::nullopt, std::nullopt, false}},
      {R"({"device_id":)" + id + R"(,"session":null,"email":null,"reauth_required":true})",
       Credentials{kDeviceId, std::nullopt, std::nullopt, true}},
      {"[" + id + R"(,["acc-1","tok","s3cr3t"],null,true])",
       Credentials{kDeviceId, CloudSession{"acc-1", "tok", "s3cr3t"}, std::nullopt, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = cloud::read_credentials(*base::parse_strict_json(c.text));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), c.expected);
  }
}

TEST(CredentialsRecord, RefusedRecordsNameNoSecret) {
  const std::string id = std::string("\"") + kDeviceId + "\"";
  const std::string session = R"({"accountId":"acc-1","sessionToken":"tok-XYZ","sessionSecret":"s3cr3t"})";
  const std::string cases[] = {
      R"({"session":)" + session + "}",                                                     // no device id
      R"({"device_id":"00010203-0405-4607-8809-0A0B0C0D0E0F","session":)" + session + "}",  // upper case
      R"({"device_id":"00010203-0405-1607-8809-0a0b0c0d0e0f"})",                            // not version 4
      R"({"device_id":7})",
      R"({"device_id":)" + id + R"(,"session":{"accountId":"acc-1","sessionToken":"tok-XYZ"}})",
      R"({"device_id":)" + id + R"(,"session":{"accountId":"","sessionToken":"tok-XYZ","sessionSecret":"s3cr3t"}})",
      R"({"device_id":)" + id + R"(,"session":{"accountId":"a","sessionToken":"tok XYZ","sessionSecret":"s3cr3t"}})",
      R"({"device_id":)" + id + R"(,"session":)" + session + R"(,"email":["s3cr3t"]})",
      R"({"device_id":)" + id + R"(,"session":)" + session + R"(,"reauth_required":"s3cr3t"})",
      R"({"device_id":)" + id + R"(,"reauth_required":null})",
      "[" + id + "," + session + ",null,false,1]",
      R"("s3cr3t")",
      "null",
  };
  for (const std::string& text : cases) {
    auto read = cloud::read_credentials(*base::parse_strict_json(text));
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error().find("s3cr3t"), std::string::npos) << read.error();
    EXPECT_EQ(read.error().find("tok"), std::string::npos) << read.error();
  }
}

// A credentials file in a folder of the test's own, sealed with the test's
// own per-user key, and a generator that gives 00..0f until told to fail.
struct CredentialsFolder : ::testing::Test {
  test_support::ScratchFolder home{"marevo-credentials"};
  bool random_fails = false;
  cloud::CredentialsFile file{
      .path = home / "local" / cloud::kCredentialsFileName,
      .secret_folder = home / "secret",
      .entropy = entropy(1),
      .random =
          [this](std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
            return !random_fails;
          },
  };

  static std::array<std::uint8_t, 32> entropy(std::uint8_t fill) {
    std::array<std::uint8_t, 32> e{};
    e.fill(fill);
    return e;
  }
  // The record sealed as the program seals it, with any text in it.
  std::string sealed(const std::string& text, const fs::path& secret_folder) const {
    auto bytes = platform::protect_local_secret(secret_folder, text, file.entropy, platform::SecretDirection::protect);
    if (!bytes) {
      ADD_FAILURE() << bytes.error();
      return {};
    }
    return bytes.value();
  }
  std::string sealed(const std::string& text) const { return sealed(text, home / "secret"); }
  void store(std::string_view bytes) const {
    fs::create_directories(file.path.parent_path());
    test_support::write_bytes(file.path, bytes);
  }
};

TEST_F(CredentialsFolder, AMissingFileGetsAFreshRecordSavedAtOnce) {
  auto loaded = cloud::load_credentials(file);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value(), (Credentials{kDeviceId, std::nullopt, std::nullopt, false}));
  ASSERT_TRUE(fs::exists(file.path));
  EXPECT_EQ(test_support::read_bytes(file.path).find(kDeviceId), std::string::npos) << "stored sealed";
  EXPECT_EQ(fs::status(file.path).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // The next load reads it back, and makes no new identifier.
  random_fails = true;
  auto again = cloud::load_credentials(file);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->device_id, kDeviceId);
}

TEST_F(CredentialsFolder, NoFreshRecordWithoutTheGeneratorOrASave) {
  random_fails = true;
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_FALSE(fs::exists(file.path));
  random_fails = false;
  file.secret_folder = base::Result<fs::path>::failure("no folder");
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_FALSE(fs::exists(file.path));
}

TEST_F(CredentialsFolder, SavedRecordsReadBack) {
  const Credentials records[] = {
      kSignedIn,
      Credentials{"ffffffff-ffff-4fff-bfff-ffffffffffff", std::nullopt, std::nullopt, true},
      Credentials{kDeviceId, CloudSession{"acc-2", std::string(510, 'T') + "==", "секрет 🐟"}, std::nullopt, false},
  };
  for (const Credentials& record : records) {
    ASSERT_TRUE(cloud::save_credentials(file, record).ok());
    auto loaded = cloud::load_credentials(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), record);
  }
  EXPECT_TRUE(test_support::temporary_files(home.path()).empty());
}

// Whatever stands in the file's place, the load fails with the one text and
// the file stays byte for byte as it was: nothing is repaired.
TEST_F(CredentialsFolder, AnUnreadableFileFailsAndIsKept) {
  const std::string good = cloud::credentials_json(kSignedIn);
  // The seal's own bytes around the record, to make files of exact sizes.
  const std::size_t overhead = sealed("").size();
  const auto record_of_size = [&](std::size_t total) {
    const std::string base = cloud::credentials_json(Credentials{kDeviceId, std::nullopt, "", false});
    const std::size_t email = total - overhead - base.size();
    return cloud::credentials_json(Credentials{kDeviceId, std::nullopt, std::string(email, 'e'), false});
  };
  ASSERT_EQ(sealed(record_of_size(8192)).size(), 8192u);
  store(sealed(record_of_size(8192)));
  EXPECT_TRUE(cloud::load_credentials(file).ok()) << "8192 bytes are read";

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"8193 bytes of a sound record", sealed(record_of_size(8193))},
      {"sealed for another user", sealed(good, home / "other-user-secret")},
      {"no device_id", sealed(R"({"session":null,"email":null,"reauth_required":false})")},
      {"an upper-case device_id", sealed(R"({"device_id":"00010203-0405-4607-8809-0A0B0C0D0E0F"})")},
      {"not JSON", sealed("device_id=00010203-0405-4607-8809-0a0b0c0d0e0f")},
      {"a second record after the first", sealed(good + good)},
      {"the record unsealed", good},
      {"one flipped byte",
       [&] {
         std::string bytes = sealed(good);
         bytes[bytes.size() / 2] ^= 0x01;
         return bytes;
       }()},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.bytes);
    auto loaded = cloud::load_credentials(file);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), cloud::kCloudStorageUnavailable);
    EXPECT_EQ(test_support::read_bytes(file.path), c.bytes);
  }

  // Other entropy is another use of the same user key.
  store(sealed(good));
  file.entropy = entropy(2);
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
}

TEST_F(CredentialsFolder, WhatCannotBeOpenedIsNoMissingFile) {
  fs::create_directories(file.path);  // a folder in the file's place
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_TRUE(fs::is_directory(file.path));
  fs::remove(file.path);
  fs::create_symlink(home / "nowhere", file.path);
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_TRUE(fs::is_symlink(file.path));
  EXPECT_FALSE(fs::exists(home / "nowhere"));
}

// A record whose sealed form no load could read back is refused before it
// is written; the earlier file stays.
TEST_F(CredentialsFolder, AnOversizeRecordIsNotSaved) {
  ASSERT_TRUE(cloud::save_credentials(file, kSignedIn).ok());
  const std::string before = test_support::read_bytes(file.path);
  Credentials big = kSignedIn;
  big.session->session_secret = std::string(8192, 's');
  EXPECT_EQ(cloud::save_credentials(file, big).error(), cloud::kCloudStorageUnavailable);
  big = kSignedIn;
  big.email = std::string(8100, 'e');
  EXPECT_EQ(cloud::save_credentials(file, big).error(), cloud::kCloudStorageUnavailable);
  EXPECT_EQ(test_support::read_bytes(file.path), before);
  EXPECT_TRUE(test_support::temporary_files(home.path()).empty());
  EXPECT_EQ(cloud::load_credentials(file).value(), kSignedIn);
}

TEST_F(CredentialsFolder, ASaveThatCannotBeWrittenChangesNothing) {
  ASSERT_TRUE(cloud::save_credentials(file, kSignedIn).ok());
  const std::string before = test_support::read_bytes(file.path);
  const Credentials signed_out{kDeviceId, std::nullopt, std::nullopt, true};

  cloud::CredentialsFile no_key = file;
  no_key.secret_folder = base::Result<fs::path>::failure("no folder");
  EXPECT_EQ(cloud::save_credentials(no_key, signed_out).error(), cloud::kCloudStorageUnavailable);
  cloud::CredentialsFile blocked = file;
  test_support::write_bytes(home / "a-file", "x");
  blocked.path = home / "a-file" / cloud::kCredentialsFileName;
  EXPECT_EQ(cloud::save_credentials(blocked, signed_out).error(), cloud::kCloudStorageUnavailable);

  EXPECT_EQ(test_support::read_bytes(file.path), before);
  EXPECT_EQ(cloud::load_credentials(file).value(), kSignedIn);
}

}  // namespace
