// The machine's identity text, the stand-in for the Windows machine GUID.
#include "platform/machine_id.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::write_bytes;

class MachineIdentity : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"marevo-machine"};
  const fs::path& dir_ = scratch_.path();
};

// The order of the list decides: a later file is used just when those before it cannot be read.
TEST_F(MachineIdentity, FromTheFirstReadableFile) {
  write_bytes(dir_ / "etc-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  write_bytes(dir_ / "dbus-id", "fallback\n");
  const std::vector<fs::path> both = {dir_ / "etc-id", dir_ / "dbus-id"};
  // The newline that ends the file is not part of the identity, and the second file is not
  // consulted.
  EXPECT_EQ(platform::read_machine_id_from(both).value(), "3d1219c7c4c5404aaa1f6d2a48adfda4");
  const std::vector<fs::path> first_missing = {dir_ / "missing", dir_ / "dbus-id"};
  EXPECT_EQ(platform::read_machine_id_from(first_missing).value(), "fallback");
  const std::vector<fs::path> none = {dir_ / "missing", dir_ / "also-missing"};
  auto unreadable = platform::read_machine_id_from(none);
  ASSERT_FALSE(unreadable.ok());
  // When no file can be read, the error names at least the last path tried, so the message shows
  // where the search ended.
  EXPECT_NE(unreadable.error().find("also-missing"), std::string::npos) << unreadable.error();
}

}  // namespace
