// The credentials record and its protected file: read in either form and
// checked, written whole in one key order, created fresh when missing,
// moved aside when it cannot be read as ours, left alone when it is not
// ours to read.
#include "cloud/credentials.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/strict_json.hpp"
#include "cloud/credentials_file.hpp"
#include "platform/files.hpp"
#include "platform/local_secret.hpp"
#include "support/files.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using cloud::CloudSession;
using cloud::Credentials;

// Tests the credentials at two levels. The record tests make a device identifier from sixteen
// bytes, write a Credentials as JSON and read it back, with no file involved. The
// CredentialsFolder tests go through load_credentials and save_credentials, which seal that JSON
// with a per-user key from secret_folder and with entropy, and keep it at path. Each of them has
// its own scratch folder and can make the generator, the key or the path fail. Those failures
// reach the caller as the one text kCloudStorageUnavailable.
constexpr const char* kDeviceId = "00010203-0405-4607-8809-0a0b0c0d0e0f";

// The damage test searches the error stream for this record's secret, token, account and email, so
// a change of these texts must be carried over to that list.
const Credentials kSignedIn{kDeviceId, CloudSession{"acc-1", "tok", "s3cr3t"}, "fish@example.com", false};

TEST(CredentialsRecord, DeviceIdsAreVersionFourInLowerCase) {
  struct Case {
    std::array<std::uint8_t, 16> bytes;
    const char* id;
  };
  // The bytes become hex, except that byte 6, counted from zero, keeps its low four bits under a
  // 4, and byte 8 its low six bits under binary 10. So 0x5a turns into 4a, and 0x7c into bc; 0xff
  // turns into 4f in the one place and bf in the other. Bytes a row leaves out are zero.
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, kDeviceId},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {{}, "00000000-0000-4000-8000-000000000000"},
      {{0xde, 0xad, 0xbe, 0xef, 0, 0, 0x5a, 0, 0x7c}, "deadbeef-0000-4a00-bc00-000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cloud::device_id_from_bytes(c.bytes), c.id);
    // What is generated must also pass the check, or a record just made could be refused when read
    // back.
    EXPECT_TRUE(cloud::valid_device_id(c.id)) << c.id;
  }
  // Each text breaks a rule of its own: upper case, version 1, a c where only 8, 9, a or b may
  // stand, no hyphens, a digit short, braces, underscores, a g, and nothing at all.
  for (const char* bad : {"00010203-0405-4607-8809-0A0B0C0D0E0F", "00010203-0405-1607-8809-0a0b0c0d0e0f",
                          "00010203-0405-4607-c809-0a0b0c0d0e0f", "000102030405460788090a0b0c0d0e0f",
                          "00010203-0405-4607-8809-0a0b0c0d0e0", "{00010203-0405-4607-8809-0a0b0c0d0e0f}",
                          "00010203_0405_4607_8809_0a0b0c0d0e0f", "00010203-0405-4607-8809-0a0b0c0d0e0g", ""})
    EXPECT_FALSE(cloud::valid_device_id(bad)) << bad;
}

// A session or email that is not there is written as null, not left out, so the record has the
// same four keys in either state.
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
  // Only the device identifier must be present. A missing or null session or email reads as
  // nullopt, and a missing reauth_required as false. An unknown key such as "later" is skipped,
  // and the session may itself be an array.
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
    // The dereference needs sound JSON in each row: the shape of the record is under test, not the
    // parser.
    auto read = cloud::read_credentials(*base::parse_strict_json(c.text));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), c.expected);
  }
}

TEST(CredentialsRecord, RefusedRecordsNameNoSecret) {
  const std::string id = std::string("\"") + kDeviceId + "\"";
  const std::string session = R"({"accountId":"acc-1","sessionToken":"tok-XYZ","sessionSecret":"s3cr3t"})";
  // A null is refused for reauth_required though session and email accept it, and a fifth array
  // element is refused though an object may carry unknown keys. Some rows put the secret's text
  // where another value belongs, so an error quoting the bad value would be caught.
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
    // Searching for "tok" covers both "tok-XYZ" and "tok XYZ". It also keeps the lower-case word
    // "token" out of the error texts, while the key name sessionToken may appear.
    EXPECT_EQ(read.error().find("tok"), std::string::npos) << read.error();
  }
}

// A credentials file in a folder of the test's own, sealed with the test's
// own per-user key, and a generator that gives 00..0f until told to fail.
struct CredentialsFolder : ::testing::Test {
  // Declared before file because file's paths are built from it, and members are initialized in
  // order of declaration.
  test_support::ScratchFolder home{"marevo-credentials"};
  // The generator reads this through the fixture at each call, so a test can flip it after file
  // has been built, and copies of file follow it too.
  bool random_fails = false;
  cloud::CredentialsFile file{
      .path = home / "local" / cloud::kCredentialsFileName,
      .secret_folder = home / "secret",
      .entropy = entropy(1),
      .random =
          [this](std::span<std::uint8_t> out) {
            // The bytes are filled even when failure is reported, so a loader that ignored the
            // result would make a plausible record and be caught by the test.
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
            return !random_fails;
          },
  };

  // Gives 32 equal bytes, so two different fills stand for two different uses of the same key.
  static std::array<std::uint8_t, 32> entropy(std::uint8_t fill) {
    std::array<std::uint8_t, 32> e{};
    e.fill(fill);
    return e;
  }
  // The record sealed as the program seals it, with any text in it.
  std::string sealed(const std::string& text, const fs::path& secret_folder) const {
    auto bytes = platform::protect_local_secret(secret_folder, text, file.entropy, platform::SecretDirection::protect);
    if (!bytes) {
      // ADD_FAILURE instead of an ASSERT macro, because those return without a value and cannot be
      // used in a function that returns a string.
      ADD_FAILURE() << bytes.error();
      return {};
    }
    return bytes.value();
  }
  std::string sealed(const std::string& text) const { return sealed(text, home / "secret"); }
  // Writes the bytes as they are, past save_credentials, and makes the folder first since no save
  // may have done so yet.
  void store(std::string_view bytes) const {
    fs::create_directories(file.path.parent_path());
    test_support::write_bytes(file.path, bytes);
  }
};

TEST_F(CredentialsFolder, AMissingFileGetsAFreshRecordSavedAtOnce) {
  // The generator's bytes 00 to 0f are what make kDeviceId the identifier to expect.
  auto loaded = cloud::load_credentials(file);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value(), (Credentials{kDeviceId, std::nullopt, std::nullopt, false}));
  ASSERT_TRUE(fs::exists(file.path));
  EXPECT_EQ(test_support::read_bytes(file.path).find(kDeviceId), std::string::npos) << "stored sealed";
  // Masked with the group's and others' bits nothing may remain: only the owner has access.
  EXPECT_EQ(fs::status(file.path).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // The next load reads it back, and makes no new identifier.
  random_fails = true;
  auto again = cloud::load_credentials(file);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->device_id, kDeviceId);
}

TEST_F(CredentialsFolder, NoFreshRecordWithoutTheGeneratorOrASave) {
  random_fails = true;
  // No random bytes means no identifier. The second half has an identifier but cannot seal it;
  // handing it out unsaved would give another one at the next load, so that fails as well.
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_FALSE(fs::exists(file.path));
  random_fails = false;
  // The folder is a Result, so a failed lookup travels inside the settings and shows only when the
  // key is needed.
  file.secret_folder = base::Result<fs::path>::failure("no folder");
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_FALSE(fs::exists(file.path));
}

TEST_F(CredentialsFolder, SavedRecordsReadBack) {
  // The last record has a token of 512 characters, 510 plus "==", and a secret outside ASCII, to
  // show that neither length nor encoding is lost on the way through JSON and seal.
  const Credentials records[] = {
      kSignedIn,
      Credentials{"ffffffff-ffff-4fff-bfff-ffffffffffff", std::nullopt, std::nullopt, true},
      Credentials{kDeviceId, CloudSession{"acc-2", std::string(510, 'T') + "==", "секрет 🐟"}, std::nullopt, false},
  };
  for (const Credentials& record : records) {
    // Each save replaces the record before it, so a load returning old content fails from the
    // second round on.
    ASSERT_TRUE(cloud::save_credentials(file, record).ok());
    auto loaded = cloud::load_credentials(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value(), record);
  }
  // The whole scratch folder is searched, so a temporary file left behind by a successful save is
  // found wherever it lies in it.
  EXPECT_TRUE(test_support::temporary_files(home.path()).empty());
}

// What a damaged file does to the next loads, case by case.
enum class Damage { moved_aside, left_alone };

// A maker returns nothing, so it reports its own trouble through googletest, as the FIFO case
// does.
struct DamageCase {
  const char* what;
  // Puts the damage at `path`; `folder` is the data folder it lies in.
  std::function<void(const CredentialsFolder&, const fs::path& path, const fs::path& folder)> make;
  Damage damage;
  bool not_as_root = false;  // root reads every file
};

// Changes a single bit in the middle and keeps the length, so only a check over the content can
// notice it. The bytes must not be empty.
std::string flipped(std::string bytes) {
  bytes[bytes.size() / 2] ^= 0x01;
  return bytes;
}

// Whatever stands in the file's place, the load fails with the one text
// and says so once on the error stream, without a word of what the file
// holds. A file that cannot be opened or read as ours is moved aside, so
// the next load starts afresh and a sign-in is stored again; a FIFO, a
// folder or a link that is not followed is left as it is, and blocks
// nothing.
TEST_F(CredentialsFolder, ADamagedFileIsSaidOnceAndMovedAsideOrLeftAlone) {
  const std::string good = cloud::credentials_json(kSignedIn);
  // The seal's own bytes around the record, to make files of exact sizes.
  const std::size_t overhead = sealed("").size();
  // Pads the email until the sealed file has exactly `total` bytes: the record is measured with an
  // empty email, and each 'e' adds one byte. This works only while the seal adds the same number
  // of bytes to a text of any length, which the assertion at 8192 confirms. `total` must not be
  // less than the seal and the empty-email record together, or the unsigned subtraction wraps.
  const auto record_of_size = [&](std::size_t total) {
    const std::string base = cloud::credentials_json(Credentials{kDeviceId, std::nullopt, "", false});
    const std::size_t email = total - overhead - base.size();
    return cloud::credentials_json(Credentials{kDeviceId, std::nullopt, std::string(email, 'e'), false});
  };
  ASSERT_EQ(sealed(record_of_size(8192)).size(), 8192u);
  // The limit from its good side: 8192 bytes load, while the 8193-byte case below is refused
  // though its record is sound.
  store(sealed(record_of_size(8192)));
  EXPECT_TRUE(cloud::load_credentials(file).ok()) << "8192 bytes are read";

  // The maker keeps its own copy of the text, because it runs in the loop long after this call has
  // returned.
  const auto bytes = [](std::string text) {
    return [text](const CredentialsFolder&, const fs::path& path, const fs::path&) {
      test_support::write_bytes(path, text);
    };
  };
  // The target is worked out when the case runs, since its folder does not exist until then.
  const auto link_to = [](std::function<fs::path(const fs::path& folder)> target) {
    return [target](const CredentialsFolder&, const fs::path& path, const fs::path& folder) {
      fs::create_symlink(target(folder), path);
    };
  };
  // The seals are made with the fixture's key and entropy, which the loop's copy of `file` keeps.
  // A sealed row therefore fails for the damage it names, not for a wrong key, except where
  // another user's key is the damage.
  const DamageCase cases[] = {
      {"one flipped byte", bytes(flipped(sealed(good))), Damage::moved_aside},
      {"cut short", bytes(sealed(good).substr(0, 40)), Damage::moved_aside},
      {"empty", bytes(""), Damage::moved_aside},
      {"the record unsealed", bytes(good), Damage::moved_aside},
      {"1 GB",
       [](const CredentialsFolder&, const fs::path& path, const fs::path&) {
         test_support::write_bytes(path, "");
         // Sets the length without writing the data, so where the file system supports sparse
         // files the case takes no gigabyte of disk.
         fs::resize_file(path, std::uintmax_t{1} << 30);
       },
       Damage::moved_aside},
      {"8193 bytes of a sound record", bytes(sealed(record_of_size(8193))), Damage::moved_aside},
      {"sealed for another user", bytes(sealed(good, home / "other-user-secret")), Damage::moved_aside},
      {"no device_id", bytes(sealed(R"({"session":null,"email":null,"reauth_required":false})")), Damage::moved_aside},
      {"not JSON", bytes(sealed("device_id=00010203-0405-4607-8809-0a0b0c0d0e0f")), Damage::moved_aside},
      {"a second record after the first", bytes(sealed(good + good)), Damage::moved_aside},
      {"unreadable",
       [&](const CredentialsFolder&, const fs::path& path, const fs::path&) {
         test_support::write_bytes(path, sealed(good));
         // Without permission bits even the owner cannot open the file, but a rename needs rights
         // on the folder only, so it can still be moved aside.
         fs::permissions(path, fs::perms::none);
       },
       Damage::moved_aside, true},
      {"a link to a damaged file in our folder",
       [&](const CredentialsFolder&, const fs::path& path, const fs::path& folder) {
         // The target lies inside the data folder, so the link is followed and the damage behind
         // it found. What moves aside is the link, not the record it points to.
         fs::create_directories(folder / "kept");
         test_support::write_bytes(folder / "kept" / "record", flipped(sealed(good)));
         fs::create_symlink(folder / "kept" / "record", path);
       },
       Damage::moved_aside},
      {"a FIFO",
       [](const CredentialsFolder&, const fs::path& path, const fs::path&) {
         // Opening a FIFO for reading normally waits for a writer, and there is none here: a
         // loader that did so would hang the test.
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       Damage::left_alone},
      {"a folder",
       [](const CredentialsFolder&, const fs::path& path, const fs::path&) { fs::create_directories(path / "inside"); },
       Damage::left_alone},
      {"a link to nothing", link_to([](const fs::path& folder) { return folder / "nowhere"; }), Damage::left_alone},
      {"a link to a folder", link_to([](const fs::path& folder) {
         fs::create_directories(folder / "kept");
         return folder / "kept";
       }),
       Damage::left_alone},
      {"a link to a sound record out of our folders",
       [&](const CredentialsFolder&, const fs::path& path, const fs::path& folder) {
         // The record is sound and sealed with the right key, so only its place outside the data
         // folder can be the reason for refusing it.
         test_support::write_bytes(folder.parent_path() / "outside", sealed(good));
         fs::create_symlink(folder.parent_path() / "outside", path);
       },
       Damage::left_alone},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.not_as_root && test_support::running_as_root()) continue;
    // A folder of its own for each case, named as the program's.
    test_support::ScratchFolder own{"marevo-damage"};
    cloud::CredentialsFile damaged = file;
    const fs::path folder = own / "local";
    damaged.path = folder / cloud::kCredentialsFileName;
    fs::create_directories(folder);
    // Names the folder that counts as the program's own, which decides whether a link is followed.
    // The setting outlives the call, so it is emptied again below.
    platform::set_program_data_folders({folder});
    c.make(*this, damaged.path, folder);
    // Taken before the load, to compare with afterwards. symlink_status looks at the entry itself,
    // so even a link to nothing has a kind.
    const auto kind = fs::symlink_status(damaged.path).type();
    const std::string link = kind == fs::file_type::symlink ? fs::read_symlink(damaged.path).string() : "";

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cloud::load_credentials(damaged).error(), cloud::kCloudStorageUnavailable);
    if (c.damage == Damage::left_alone) {
      // The second load fails as the first did, and both are inside the capture, so the single
      // line counted below shows that the complaint is not repeated.
      EXPECT_EQ(cloud::load_credentials(damaged).error(), cloud::kCloudStorageUnavailable);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.starts_with("Marevo: " + damaged.path.string())) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    for (const char* secret : {"s3cr3t", "tok", "acc-1", "fish@", kDeviceId})
      EXPECT_EQ(said.find(secret), std::string::npos) << said;

    const fs::path aside = damaged.path.string() + ".unreadable";
    if (c.damage == Damage::moved_aside) {
      EXPECT_EQ(fs::symlink_status(aside).type(), kind) << "kept aside as it was";
      if (!link.empty()) {
        // An unchanged target shows that the link itself was renamed and not replaced by a copy of
        // what it led to.
        EXPECT_EQ(fs::read_symlink(aside).string(), link);
      }
      auto fresh = cloud::load_credentials(damaged);
      ASSERT_TRUE(fresh.ok()) << fresh.error();
      // The identifier is the same only because the generator is fixed; the missing session and
      // email show that the record is new.
      EXPECT_EQ(fresh.value(), (Credentials{kDeviceId, std::nullopt, std::nullopt, false}));
      ASSERT_TRUE(cloud::save_credentials(damaged, kSignedIn).ok()) << "a sign-in is stored";
      EXPECT_EQ(cloud::load_credentials(damaged).value(), kSignedIn);
    } else {
      EXPECT_EQ(fs::symlink_status(damaged.path).type(), kind) << "left where it is";
      if (!link.empty()) {
        EXPECT_EQ(fs::read_symlink(damaged.path).string(), link);
      }
      // Asking about the entry's own status makes even a dangling link under the aside name count
      // as existing.
      EXPECT_FALSE(fs::exists(fs::symlink_status(aside)));
    }
    platform::set_program_data_folders({});
  }

  // Other entropy is another use of the same user key.
  store(sealed(good));
  // Key and bytes are both right now, so the changed entropy alone makes the load fail.
  file.entropy = entropy(2);
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
}

// The key's own trouble is no fault of the file: it is kept in place, to
// read again once the key can be read.
TEST_F(CredentialsFolder, AKeyThatCannotBeReadLeavesTheFileInPlace) {
  ASSERT_TRUE(cloud::save_credentials(file, kSignedIn).ok());
  const std::string before = test_support::read_bytes(file.path);
  const fs::path key = home / "secret" / platform::kUserKeyFileName;
  const fs::path moved = home / "key-elsewhere";
  // The save above created this key file. It is renamed, not deleted, so that it can be put back
  // and the same record opened again.
  fs::rename(key, moved);
  fs::create_directories(key);  // a folder in the key's place
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cloud::load_credentials(file).error(), cloud::kCloudStorageUnavailable);
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(test_support::read_bytes(file.path), before);
  // The folder standing in for the key has to go first, because a rename cannot put a file over a
  // folder.
  fs::remove(key);
  fs::rename(moved, key);
  EXPECT_EQ(cloud::load_credentials(file).value(), kSignedIn);
}

// A record whose sealed form no load could read back is refused before it
// is written; the earlier file stays.
TEST_F(CredentialsFolder, AnOversizeRecordIsNotSaved) {
  ASSERT_TRUE(cloud::save_credentials(file, kSignedIn).ok());
  const std::string before = test_support::read_bytes(file.path);
  Credentials big = kSignedIn;
  // This text alone fills the 8192 bytes a load accepts, so with the keys and the seal around it
  // the file is too large.
  big.session->session_secret = std::string(8192, 's');
  EXPECT_EQ(cloud::save_credentials(file, big).error(), cloud::kCloudStorageUnavailable);
  big = kSignedIn;
  // Under the limit by itself, but the other 165 bytes of JSON bring the record to 8265 before it
  // is even sealed: the whole record counts, not one field.
  big.email = std::string(8100, 'e');
  EXPECT_EQ(cloud::save_credentials(file, big).error(), cloud::kCloudStorageUnavailable);
  EXPECT_EQ(test_support::read_bytes(file.path), before);
  EXPECT_TRUE(test_support::temporary_files(home.path()).empty());
  EXPECT_EQ(cloud::load_credentials(file).value(), kSignedIn);
}

TEST_F(CredentialsFolder, ASaveThatCannotBeWrittenChangesNothing) {
  ASSERT_TRUE(cloud::save_credentials(file, kSignedIn).ok());
  const std::string before = test_support::read_bytes(file.path);
  // Differs from the stored record in session, email and reauth_required, so a save that went
  // through after all would change what is loaded at the end.
  const Credentials signed_out{kDeviceId, std::nullopt, std::nullopt, true};

  // The first of two failures at different steps: here the record cannot be sealed for want of a
  // key folder, below it cannot be written.
  cloud::CredentialsFile no_key = file;
  no_key.secret_folder = base::Result<fs::path>::failure("no folder");
  EXPECT_EQ(cloud::save_credentials(no_key, signed_out).error(), cloud::kCloudStorageUnavailable);
  cloud::CredentialsFile blocked = file;
  test_support::write_bytes(home / "a-file", "x");
  // A regular file stands where the folder should be, so neither the folder nor anything in it can
  // be created.
  blocked.path = home / "a-file" / cloud::kCredentialsFileName;
  EXPECT_EQ(cloud::save_credentials(blocked, signed_out).error(), cloud::kCloudStorageUnavailable);

  // no_key has the same path as `file`, so this shows that a failed seal leaves the earlier bytes
  // alone.
  EXPECT_EQ(test_support::read_bytes(file.path), before);
  EXPECT_EQ(cloud::load_credentials(file).value(), kSignedIn);
}

}  // namespace
