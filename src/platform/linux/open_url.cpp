#include "platform/open_url.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/threads.hpp"

extern char** environ;

namespace platform {
namespace {

constexpr const char* kOpener = "xdg-open";

base::Status spawn_failed(int error_number) {
  return base::Status::failure(std::string(kOpenUrlFailed) + std::to_string(error_number));
}

// The opener gets nothing of ours: no terminal, no inherited descriptors,
// the default signal dispositions and an empty signal mask.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int error = 0;

  SpawnSetup() {
    if ((error = posix_spawn_file_actions_init(&actions)) != 0) return;
    if ((error = posix_spawnattr_init(&attributes)) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return;
    }
    ready_ = true;
    if ((error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0)) != 0) return;
    if ((error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0)) != 0) return;
    if ((error = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0)) != 0) return;
    if ((error = posix_spawn_file_actions_addclosefrom_np(&actions, 3)) != 0) return;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if ((error = posix_spawnattr_setsigmask(&attributes, &none)) != 0) return;
    if ((error = posix_spawnattr_setsigdefault(&attributes, &all)) != 0) return;
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    if (!ready_) return;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

 private:
  bool ready_ = false;
};

void reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

base::Status open_url(const std::string& url) {
  SpawnSetup setup;
  if (setup.error != 0) return spawn_failed(setup.error);
  std::string program = kOpener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp reports a failed exec (no opener on PATH) as its result.
  const int spawned = ::posix_spawnp(&child, kOpener, &setup.actions, &setup.attributes, argv, environ);
  if (spawned != 0) return spawn_failed(spawned);
  // The opener may outlive the browser it starts or wait on it; a waiter of
  // its own reaps it whenever it ends, so no caller waits and no zombie stays.
  try {
    std::thread([child] {
      set_thread_name("url opener reaper");
      reap(child);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the opener stays unreaped until the program ends.
  }
  return base::Status::success();
}

}  // namespace platform
