/*
 * Takes the real path of the test's parent from /proc and checks that a handle comes back for
 * exactly that path.
 */
#include "platform/previous_process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(PreviousProcess, OnlyAParentRunningThatProgramIsWaitedFor) {
  const std::filesystem::path parent_program =
      std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe");
  // The parent is running, but under another path, so a similar name is not enough.
  EXPECT_FALSE(platform::parent_running(parent_program.string() + ".old").has_value());
  EXPECT_FALSE(platform::parent_running("/nowhere/marevo.old").has_value());

  std::optional<platform::ProcessHandle> parent = platform::parent_running(parent_program);
  ASSERT_TRUE(parent.has_value());
  // The parent outlives this test: the wait gives up after its limit.
  EXPECT_FALSE(parent->wait_for_end(20ms));
}

}  // namespace
