#include "platform/program_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.hpp"

extern char** environ;

namespace platform {
namespace {

base::Status failure_of(int error_number) { return base::Status::failure(system_error_text(error_number)); }

bool something_at(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

base::Status remove_entry(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return failure_of(errno);
  return base::Status::success();
}

base::Status rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failure_of(errno);
  return base::Status::success();
}

base::Status write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                            const std::filesystem::path& mode_of) {
  struct stat model {};
  if (::stat(mode_of.c_str(), &model) != 0) return failure_of(errno);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failure_of(errno);
  auto fail = [fd](int error_number) {
    ::close(fd);
    return failure_of(error_number);
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    written += static_cast<std::size_t>(n);
  }
  // The permission bits only: a set-id bit is never carried over.
  if (::fchmod(fd, model.st_mode & 0777) != 0) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) return failure_of(errno);
  return base::Status::success();
}

base::Status check_private(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return failure_of(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return base::Status::failure(kFolderNotPrivate);
  return base::Status::success();
}

// posix_spawn reports a program that could not be run as its own result,
// where fork and exec would leave the failure to the child.
base::Status spawn_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawn_file_actions_init(&actions); e != 0) return failure_of(e);
  int e = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  if (e == 0) e = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return failure_of(e);
  return base::Status::success();
}

}  // namespace

ProgramFiles system_program_files() {
  return {something_at, remove_entry, rename_entry, write_new_file, check_private, spawn_program};
}

}  // namespace platform
