// Protection of small secrets for this user: the sealed form opens only with
// the same user key and the same entropy.
#include "platform/local_secret.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using platform::SecretDirection;

class LocalSecret : public ::testing::Test {
 protected:
  // Both helpers use this entropy unless a test passes its own, so what one seals the other can
  // open.
  void SetUp() override { entropy_.fill(0x42); }
  base::Result<std::string> protect(const fs::path& folder, std::string_view bytes) {
    return platform::protect_local_secret(folder, bytes, entropy_, SecretDirection::protect);
  }
  // A null entropy means the fixture's own; a test passes a pointer just to provoke a mismatch.
  base::Result<std::string> unprotect(const fs::path& folder, std::string_view bytes,
                                      const std::array<std::uint8_t, 32>* entropy = nullptr) {
    return platform::protect_local_secret(folder, bytes, entropy ? *entropy : entropy_, SecretDirection::unprotect);
  }
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so an
  // unexpected special bit fails the comparison too.
  static unsigned mode_of(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  test_support::ScratchFolder scratch_{"marevo-secret"};
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path& dir_ = scratch_.path();
  std::array<std::uint8_t, 32> entropy_{};
};

TEST_F(LocalSecret, RoundTripCreatesAPrivateUserKey) {
  // None of these folders exists yet, so protecting has to create the parents as well.
  const fs::path folder = dir_ / "roaming" / "Marevo" / "local-secret";
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end: 2 bytes, 12 of text and 1 more make 15.
  const std::string secret("\x00\x01secret bytes\xff", 15);
  auto sealed = protect(folder, secret);
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_EQ(sealed->find("secret bytes"), std::string::npos);
  auto opened = unprotect(folder, sealed.value());
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.value(), secret);

  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "user.key"), 0600u);
  EXPECT_EQ(fs::file_size(folder / "user.key"), 32u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file left";

  // A second protection reuses the key but not the nonce.
  auto again = protect(folder, secret);
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value(), sealed.value());
  EXPECT_EQ(unprotect(folder, again.value()).value(), secret);
  // An empty secret still has a sealed form that opens again, whereas an empty sealed form is
  // refused as Tampered in the next test.
  auto empty = protect(folder, "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(unprotect(folder, empty.value()).value(), "");
}

TEST_F(LocalSecret, EveryMismatchIsTampered) {
  const fs::path folder = dir_ / "mine";
  auto sealed = protect(folder, "the master key, thirty-two bytes");
  ASSERT_TRUE(sealed.ok());
  // Gives the other folder a key of its own, so that opening there fails because the key differs
  // and not because it is missing.
  ASSERT_TRUE(protect(dir_ / "other-user", "x").ok());

  std::array<std::uint8_t, 32> other_entropy = entropy_;
  // One bit of the last byte changes, 0x42 to 0x43, which shows that the entropy counts up to its
  // end.
  other_entropy[31] ^= 1;
  EXPECT_EQ(unprotect(folder, sealed.value(), &other_entropy).error(), "Tampered");
  EXPECT_EQ(unprotect(dir_ / "other-user", sealed.value()).error(), "Tampered");
  EXPECT_EQ(unprotect(dir_ / "never-used", sealed.value()).error(), "Tampered");
  EXPECT_FALSE(fs::exists(dir_ / "never-used" / "user.key")) << "opening never creates a key";
  EXPECT_EQ(unprotect(folder, sealed->substr(0, 39)).error(), "Tampered");
  EXPECT_EQ(unprotect(folder, "").error(), "Tampered");
  // Flips one bit in each byte in turn, moving the bit along with the index: byte 0 has bit 0
  // flipped, byte 9 has bit 1. No part of the sealed form may change unnoticed.
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    std::string flipped = sealed.value();
    flipped[i] = static_cast<char>(flipped[i] ^ (1 << (i % 8)));
    EXPECT_EQ(unprotect(folder, flipped).error(), "Tampered") << "byte " << i;
  }
}

TEST_F(LocalSecret, RefusesAKeyFileOthersCanReadOrOfTheWrongSize) {
  const fs::path folder = dir_ / "keys";
  auto sealed = protect(folder, "secret");
  ASSERT_TRUE(sealed.ok());
  const fs::path key = folder / "user.key";

  ::chmod(key.c_str(), 0640);
  // The same bad key gives a different error in each direction: opening reports Tampered,
  // protecting reports that the key protection failed.
  EXPECT_EQ(unprotect(folder, sealed.value()).error(), "Tampered");
  EXPECT_EQ(protect(folder, "secret").error(), "os_key_protection_failed");
  ::chmod(key.c_str(), 0600);
  // With the mode restored the old secret opens again, so the refusals left the key as it was.
  EXPECT_TRUE(unprotect(folder, sealed.value()).ok());

  // The temporary stream closes at the end of the statement, so the extra byte is in the file
  // before the next call reads it.
  std::ofstream(key, std::ios::app | std::ios::binary) << "x";
  EXPECT_EQ(unprotect(folder, sealed.value()).error(), "Tampered");
  EXPECT_EQ(protect(folder, "secret").error(), "os_key_protection_failed") << "a bad key is never replaced";
  // 32 bytes and the one appended: the key was neither cut back nor written anew.
  EXPECT_EQ(fs::file_size(key), 33u);

  EXPECT_EQ(protect("", "secret").error(), "os_key_protection_failed");
  std::ofstream(dir_ / "a-file") << "not a folder";
  EXPECT_EQ(protect(dir_ / "a-file", "secret").error(), "os_key_protection_failed");
}

// A user key that exists but cannot be read is an I/O error, never taken
// for a damaged secret; neither direction replaces it.
TEST_F(LocalSecret, AKeyFileThatCannotBeReadIsAnIoError) {
  const fs::path folder = dir_ / "keys";
  auto sealed = protect(folder, "secret");
  ASSERT_TRUE(sealed.ok());
  const fs::path key = folder / "user.key";
  // Read while the key is still accessible, to compare with at the end.
  const std::string bytes = test_support::read_bytes(key);

  // Mode 000 for a process of that user: the owner check never comes into it.
  ::chmod(key.c_str(), 0);
  test_support::give_to_other_user(dir_);
  {
    // Mode bits do not stop root, so EACCES can be expected only while the test acts as an
    // ordinary user. The block ends that before the mode is restored.
    test_support::AsOtherUser other;
    EXPECT_EQ(unprotect(folder, sealed.value()).error(), platform::system_error_text(EACCES));
    EXPECT_EQ(protect(folder, "secret").error(), "os_key_protection_failed");
  }
  ::chmod(key.c_str(), 0600);

  // Each case puts something other than a regular file at the key's path and names the error that
  // opening must report.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string error;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }, platform::kNotRegularFile},
      {"a folder", [&] { fs::create_directory(key); }, platform::system_error_text(EISDIR)},
      {"a link to the key", [&] { fs::create_symlink(dir_ / "moved.key", key); }, platform::system_error_text(ELOOP)},
  };
  // Frees the path for the cases and keeps the real key as the target of the link case, which is
  // refused even though it leads to real key bytes.
  fs::rename(key, dir_ / "moved.key");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(unprotect(folder, sealed.value()).error(), c.error);
    EXPECT_EQ(protect(folder, "secret").error(), "os_key_protection_failed");
    // symlink_status looks at the link itself; following it would report the regular file behind
    // it and fail the link case.
    EXPECT_NE(fs::symlink_status(key).type(), fs::file_type::regular) << "never replaced";
    // Removes the FIFO, folder or link itself and leaves the link's target alone, so the next case
    // finds the path free.
    fs::remove(key);
  }
  // Nothing was written through the link either.
  EXPECT_EQ(test_support::read_bytes(dir_ / "moved.key"), bytes);
}

}  // namespace
