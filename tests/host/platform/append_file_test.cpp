#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::write_bytes;

constexpr const char* kLoop = "Too many levels of symbolic links";

TEST(AppendToFile, CreatesTheFileOwnerOnlyAndAddsToTheEnd) {
  test_support::ScratchFolder scratch{"marevo-append"};
  const fs::path log = scratch / "update.log";
  ASSERT_TRUE(platform::append_to_file(log, "one\n").ok());
  ASSERT_TRUE(platform::append_to_file(log, "two\n").ok());
  EXPECT_EQ(read_bytes(log), "one\ntwo\n");
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);

  // A file that is there already keeps what it holds.
  write_bytes(scratch / "kept", "kept\n");
  ASSERT_TRUE(platform::append_to_file(scratch / "kept", "more\n").ok());
  EXPECT_EQ(read_bytes(scratch / "kept"), "kept\nmore\n");

  const auto no_folder = platform::append_to_file(scratch / "missing" / "update.log", "x");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(), "No such file or directory");
}

// Whatever is put at the path in place of the file is left as it is, and
// nothing waits on it.
TEST(AppendToFile, RefusesLinksAndWhatIsNotARegularFile) {
  test_support::ScratchFolder scratch{"marevo-append"};
  const fs::path& dir = scratch.path();
  write_bytes(dir / "target", "kept");
  fs::create_symlink(dir / "target", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "read-fifo").c_str(), 0600), 0);
  // A pipe with a reader would take the bytes if it were written.
  const int reader = ::open((dir / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"link", kLoop},
      {"dangling", kLoop},
      {"folder", platform::kNotRegularFile},
      {"fifo", platform::kNotRegularFile},
      {"read-fifo", platform::kNotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto appended = platform::append_to_file(dir / c.name, "lost\n");
    ASSERT_FALSE(appended.ok());
    EXPECT_EQ(appended.error(), c.error);
  }
  EXPECT_EQ(read_bytes(dir / "target"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // the writer side never opened: end of file, nothing read
  ::close(reader);
}

}  // namespace
