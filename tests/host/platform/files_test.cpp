#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::temporary_files;
using test_support::write_bytes;

class PlatformFiles : public ::testing::Test {
 protected:
  static void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_text(const fs::path& path) {
    auto r = platform::read_file(path);
    return r ? r.value() : "<" + r.error() + ">";
  }
  test_support::ScratchFolder scratch_{"marevo-files"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(PlatformFiles, ReadFileTellsAMissingFileApart) {
  int code = -1;
  auto missing = platform::read_file(dir_ / "none", &code);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(code, ENOENT);
  EXPECT_EQ(missing.error(), platform::system_error_text(ENOENT));

  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_text(dir_ / "big", bytes);
  auto read = platform::read_file(dir_ / "big", &code);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read.value(), bytes);

  auto folder = platform::read_file(dir_, &code);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(code, EISDIR);
}

TEST_F(PlatformFiles, ReplaceThroughTempSwapsTheTargetWhole) {
  write_text(dir_ / "target", "old contents, longer than the new ones");
  write_text(dir_ / "t.tmp", "stale temporary");
  ASSERT_TRUE(platform::replace_through_temp(dir_ / "t.tmp", dir_ / "target", "new").ok());
  EXPECT_EQ(read_text(dir_ / "target"), "new");
  EXPECT_FALSE(fs::exists(dir_ / "t.tmp"));
}

TEST_F(PlatformFiles, ExclusiveTempLeavesSomeoneElsesFileAlone) {
  write_text(dir_ / "t.tmp", "not ours");
  int code = 0;
  platform::TempFileOptions exclusive;
  exclusive.exclusive = true;
  auto r = platform::replace_through_temp(dir_ / "t.tmp", dir_ / "target", "new", exclusive, &code);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(code, EEXIST);
  EXPECT_EQ(r.error(), platform::system_error_text(EEXIST));
  EXPECT_EQ(read_text(dir_ / "t.tmp"), "not ours");
  EXPECT_FALSE(fs::exists(dir_ / "target"));
}

TEST_F(PlatformFiles, PermissionsAreThoseAsked) {
  platform::TempFileOptions secret;
  secret.permissions = 0600;
  ASSERT_TRUE(platform::replace_through_temp(dir_ / "k.tmp", dir_ / "key", "k", secret).ok());
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

class AtomicFile : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"marevo-atomic"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(AtomicFile, WritesWholeThroughItsOwnTemporaryName) {
  const fs::path target = dir_ / "a" / "b" / "record.json";
  ASSERT_TRUE(platform::write_file_atomically(target, "first").ok());
  EXPECT_EQ(read_bytes(target), "first");
  // A file in the way of this process's next temporary names is skipped,
  // never truncated nor removed.
  const std::string pid = std::to_string(::getpid());
  for (int n = 0; n < 64; ++n)
    write_bytes(target.parent_path() / (".record.json." + pid + "." + std::to_string(n) + ".tmp"), "foreign");
  ASSERT_TRUE(platform::write_file_atomically(target, std::string("sec\0nd", 6)).ok());
  EXPECT_EQ(read_bytes(target), std::string("sec\0nd", 6));
  EXPECT_EQ(temporary_files(dir_).size(), 64u);
  EXPECT_EQ(read_bytes(target.parent_path() / (".record.json." + pid + ".0.tmp")), "foreign");
  EXPECT_EQ(fs::status(target).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(AtomicFile, FailuresLeaveNoTemporaryFile) {
  fs::create_directories(dir_ / "target" / "inside");
  auto into_folder = platform::write_file_atomically(dir_ / "target", "x");
  ASSERT_FALSE(into_folder.ok());
  EXPECT_FALSE(into_folder.error().empty());
  EXPECT_TRUE(temporary_files(dir_).empty());

  write_bytes(dir_ / "plain", "file");
  EXPECT_FALSE(platform::write_file_atomically(dir_ / "plain" / "child", "x").ok());
  EXPECT_FALSE(platform::write_file_atomically(dir_ / "", "x").ok()) << "no file name";
  EXPECT_TRUE(temporary_files(dir_).empty());
}

TEST_F(AtomicFile, LimitedReads) {
  write_bytes(dir_ / "f", std::string(100, 'x'));
  EXPECT_EQ(platform::read_file_limited(dir_ / "f", 100).value(), std::optional<std::string>(std::string(100, 'x')));
  EXPECT_EQ(platform::read_file_limited(dir_ / "f", 99).error(), "Tampered");
  EXPECT_EQ(platform::read_file_limited(dir_ / "none", 99).value(), std::nullopt);
  auto folder = platform::read_file_limited(dir_, 99);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), platform::system_error_text(EISDIR));
}

}  // namespace
