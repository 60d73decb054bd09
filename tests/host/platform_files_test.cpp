/*
 * Runs the platform layer's file reading and its replacement of a file through a temporary one
 * against a real directory on disk. Each test starts in a fresh directory, lays out its files with
 * plain streams, and then checks the returned result, the error code handed out beside it and what
 * is left on disk. The directory is removed after each test, so no test sees another's files.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string ending
    // in them.
    std::string pattern = (fs::temp_directory_path() / "marevo-files-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    // With an error_code, a failed removal is reported here instead of thrown out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string read_text(const fs::path& path) {
    auto r = platform::read_file(path);
    // A failed read comes back as its error text in angle brackets, so a comparison that fails
    // shows the reason.
    return r ? r.value() : "<" + r.error() + ">";
  }
  fs::path dir_;
};

TEST_F(PlatformFiles, ReadFileTellsAMissingFileApart) {
  int code = -1;
  auto missing = platform::read_file(dir_ / "none", &code);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(code, ENOENT);
  EXPECT_EQ(missing.error(), platform::system_error_text(ENOENT));

  std::string bytes(200000, '\0');
  // Multiplying by 7 walks through all 256 byte values, zero and line ends included, before
  // repeating: i = 256 gives 1792, which is 0 again in a byte.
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
  // The mask drops the file type bits that st_mode carries beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
