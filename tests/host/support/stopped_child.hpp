#pragma once
// Runs a step in a child process that a seam may stop on the spot, as a
// kill would: no destructor, no clean-up, nothing after the stop runs. The
// parent then sees what the files hold, as the next start would.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

// The exit status of a child stopped by stop_here.
inline constexpr int kStoppedHere = 86;

[[noreturn]] inline void stop_here() { ::_exit(kStoppedHere); }

// The child's exit status (0 when `step` returned), or -1 when it could not
// be started or ended otherwise.
inline int run_in_child(const std::function<void()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    step();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace test_support
