// The handover on Linux: the starter waits on the sign socket and on a
// process descriptor of the child, so a child that ends is seen at once;
// the child sends one byte on the socket its starter left it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.hpp"
#include "platform/linux/started_program.hpp"

namespace platform {
namespace {

// How often a wait looks at its stop flag.
constexpr std::chrono::milliseconds kStopPoll{100};

struct Child {
  pid_t pid = -1;
  int sign_fd = -1;
  int process_fd = -1;  // -1 when the system has no process descriptors
  bool collected = false;
  std::string how_it_ended;

  Child(pid_t p, int sign) : pid(p), sign_fd(sign) { process_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
  ~Child() {
    if (sign_fd >= 0) ::close(sign_fd);
    if (process_fd >= 0) ::close(process_fd);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits for the ended child and tells how it ended.
  std::string collect() {
    if (collected) return how_it_ended;
    int status = 0;
    pid_t done;
    do done = ::waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    collected = true;
    if (done != pid)
      how_it_ended = "its end unknown";
    else if (WIFEXITED(status))
      how_it_ended = "exit code " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
      how_it_ended = "signal " + std::to_string(WTERMSIG(status));
    else
      how_it_ended = "its end unknown";
    return how_it_ended;
  }

  // 1: the sign came; 0: the channel closed; -1: nothing yet.
  int read_sign() {
    if (sign_fd < 0) return 0;
    char byte = 0;
    ssize_t n;
    do n = ::recv(sign_fd, &byte, 1, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n == 1) return 1;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
    ::close(sign_fd);
    sign_fd = -1;
    return 0;
  }

  HandoverEnd wait(std::chrono::milliseconds limit, StopFlag& stop) {
    const auto until = monotonic_now() + limit;
    for (;;) {
      if (stop.is_set()) return {HandoverEnd::Kind::stopped, {}};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - monotonic_now());
      if (left.count() <= 0) return {HandoverEnd::Kind::timed_out, {}};
      pollfd watched[2] = {{sign_fd, POLLIN, 0}, {process_fd, POLLIN, 0}};
      const int n = ::poll(watched, 2, static_cast<int>(std::min(left, kStopPoll).count()));
      if (n < 0 && errno != EINTR) return {HandoverEnd::Kind::timed_out, {}};
      if (n <= 0) continue;
      const bool ended = watched[1].revents != 0;
      // A sign sent just before the end still counts.
      const int sign = watched[0].revents != 0 || ended ? read_sign() : -1;
      if (sign == 1) return {HandoverEnd::Kind::ready, {}};
      // The channel closes when the child ends; without a process
      // descriptor that is how its end shows.
      if (ended || (sign == 0 && process_fd < 0)) return {HandoverEnd::Kind::ended, collect()};
    }
  }

  void end() {
    if (collected) return;
    ::kill(pid, SIGKILL);
    (void)collect();
  }
};

}  // namespace

StartedProgram started_program(pid_t child, int sign_fd) {
  auto held = std::make_shared<Child>(child, sign_fd);
  StartedProgram started;
  started.wait_until_ready = [held](std::chrono::milliseconds limit, StopFlag& stop) {
    return held->wait(limit, stop);
  };
  started.end = [held] { held->end(); };
  return started;
}

ReadySign& ReadySign::operator=(ReadySign&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ReadySign::~ReadySign() {
  if (fd_ >= 0) ::close(fd_);
}

void ReadySign::send() {
  if (fd_ < 0) return;
  const char byte = '1';
  ssize_t n;
  do n = ::send(fd_, &byte, 1, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  ::close(fd_);
  fd_ = -1;
}

std::optional<ReadySign> take_ready_sign() {
  const char* value = ::getenv(kReadySignVariable);
  if (!value) return std::nullopt;
  const std::string_view text(value);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  const bool number = error == std::errc() && end == text.data() + text.size() && fd > STDERR_FILENO;
  ::unsetenv(kReadySignVariable);
  if (!number) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return std::nullopt;
  return ReadySign(fd);
}

}  // namespace platform
