// The started program's side of the handover: the channel named by the
// environment is taken once, only when it is a socket, and carries one sign.
#include "platform/program_handover.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/environment_guard.hpp"
#include "support/scratch_folder.hpp"

namespace {

TEST(ReadySign, TheNamedSocketCarriesOneSignAndTheVariableGoes) {
  test_support::EnvironmentGuard env{platform::kReadySignVariable};
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  env.set(platform::kReadySignVariable, std::to_string(ends[1]).c_str());
  std::optional<platform::ReadySign> sign = platform::take_ready_sign();
  EXPECT_EQ(std::getenv(platform::kReadySignVariable), nullptr);
  ASSERT_TRUE(sign.has_value());
  // Not handed on to what this program starts.
  EXPECT_EQ(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  sign->send();
  char got[2] = {};
  EXPECT_EQ(::recv(ends[0], got, sizeof got, 0), 1);
  EXPECT_EQ(got[0], '1');
  // Sent and closed: the starter sees the end of the channel.
  EXPECT_EQ(::recv(ends[0], got, sizeof got, 0), 0);
  // A starter that is gone changes nothing (no SIGPIPE).
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ::close(ends[0]);
  platform::ReadySign(ends[1]).send();
}

TEST(ReadySign, AnythingButASocketOfOursIsNoChannel) {
  test_support::EnvironmentGuard env{platform::kReadySignVariable};
  test_support::ScratchFolder folder;
  const std::string file = (folder / "plain").string();
  const int regular = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(regular, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string values[] = {"",
                                "abc",
                                "3x",
                                " 3",
                                "-1",
                                "2",
                                "999999",
                                "99999999999999999999",
                                std::to_string(regular),
                                std::to_string(pipe_ends[1])};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    env.set(platform::kReadySignVariable, value.c_str());
    EXPECT_FALSE(platform::take_ready_sign().has_value());
    EXPECT_EQ(std::getenv(platform::kReadySignVariable), nullptr);
  }
  env.set(platform::kReadySignVariable, nullptr);
  EXPECT_FALSE(platform::take_ready_sign().has_value());
  ::close(regular);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
