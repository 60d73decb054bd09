/*
 * Tells whether the parent process runs a given executable and lets the caller wait for it to end.
 * A ProcessHandle owns a process descriptor, with -1 meaning none; parent_running opens it and
 * wait_for_end polls it, as it turns readable once the process ends.
 */
#include "platform/previous_process.hpp"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/clock.hpp"

namespace platform {

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

bool ProcessHandle::wait_for_end(std::chrono::milliseconds limit) {
  if (fd_ < 0) return true;
  const auto until = monotonic_now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - monotonic_now());
    pollfd p{fd_, POLLIN, 0};
    // The time left is recomputed after a signal, so interruptions don't extend the limit.
    // Clamping to 0 matters: a negative timeout would make poll wait forever.
    const int n = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

std::optional<ProcessHandle> parent_running(const std::filesystem::path& program) {
  const pid_t parent = ::getppid();
  if (parent <= 1) return std::nullopt;
  // The handle first, the name second: once it is held, the number cannot
  // be handed to another process before the name is read.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
  if (fd < 0) return std::nullopt;
  ProcessHandle handle(fd);
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(parent) + "/exe";
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  // readlink cuts long targets silently, so a completely filled buffer counts as truncated.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
  const std::string name(target, static_cast<std::size_t>(length));
  const std::string wanted = program.string();
  // The kernel appends " (deleted)" once the running executable's file has been unlinked.
  if (name != wanted && name != wanted + " (deleted)") return std::nullopt;
  return handle;
}

}  // namespace platform
