#include "platform/program_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/files.hpp"
#include "platform/linux/started_program.hpp"

extern char** environ;

namespace platform {
namespace {

constexpr int kChildSignFd = 3;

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

// The descriptor of a file being written, closed with its last holder.
struct OpenFile {
  int fd = -1;
  mode_t mode = 0600;
  off_t written = 0;
  off_t writeback_from = 0;  // where the last writeback started
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

base::Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure_of(errno);
    written += static_cast<std::size_t>(n);
  }
  return base::Status::success();
}

// The disk starts on each few MiB as soon as they are written, without
// waiting for them, so the fsync that ends a large file has only its tail
// left to wait for. A failure here changes nothing: the fsync decides.
void start_writeback(OpenFile& file) {
  constexpr off_t kWritebackBytes = 8 * 1024 * 1024;
  if (file.written - file.writeback_from < kWritebackBytes) return;
  (void)::sync_file_range(file.fd, file.writeback_from, file.written - file.writeback_from, SYNC_FILE_RANGE_WRITE);
  file.writeback_from = file.written;
}

base::Result<NewFile> create_new_file(const std::filesystem::path& path, const std::filesystem::path& mode_of) {
  using Created = base::Result<NewFile>;
  struct stat model {};
  if (::stat(mode_of.c_str(), &model) != 0) return Created::failure(system_error_text(errno));
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file->fd < 0) return Created::failure(system_error_text(errno));
  // The permission bits only: a set-id bit is never carried over.
  file->mode = model.st_mode & 0777;
  NewFile out;
  out.write = [file](std::span<const std::uint8_t> piece) {
    if (file->fd < 0) return base::Status::failure(system_error_text(EBADF));
    if (base::Status written = write_all(file->fd, piece); !written) return written;
    file->written += static_cast<off_t>(piece.size());
    start_writeback(*file);
    return base::Status::success();
  };
  out.finish = [file] {
    if (file->fd < 0) return base::Status::failure(system_error_text(EBADF));
    if (::fchmod(file->fd, file->mode) != 0 || ::fsync(file->fd) != 0) return failure_of(errno);
    const int fd = std::exchange(file->fd, -1);
    if (::close(fd) != 0) return failure_of(errno);
    return base::Status::success();
  };
  return Created(std::move(out));
}

base::Status check_private(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return failure_of(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return base::Status::failure(kFolderNotPrivate);
  return base::Status::success();
}

// The environment of this process for the new one, with the number of its
// ready channel (replacing any the variable held already).
std::vector<std::string> environment_with_sign(int fd) {
  const std::string prefix = std::string(kReadySignVariable) + "=";
  std::vector<std::string> texts;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(prefix)) texts.emplace_back(*entry);
  texts.push_back(prefix + std::to_string(fd));
  return texts;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn reports a program that could not be run as its own result,
// where fork and exec would leave the failure to the child. The child gets
// its end of the ready channel at descriptor 3 and nothing else past the
// standard streams.
base::Result<StartedProgram> spawn_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  using Started = base::Result<StartedProgram>;
  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers_to(texts);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return Started::failure(system_error_text(errno));
  // dup2 onto itself would keep the close-on-exec flag.
  if (ends[1] == kChildSignFd) {
    const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kChildSignFd + 1);
    const int error_number = errno;
    ::close(ends[1]);
    if (moved < 0) {
      ::close(ends[0]);
      return Started::failure(system_error_text(error_number));
    }
    ends[1] = moved;
  }
  std::vector<std::string> environment = environment_with_sign(kChildSignFd);
  std::vector<char*> envp = pointers_to(environment);
  posix_spawn_file_actions_t actions;
  int e = posix_spawn_file_actions_init(&actions);
  pid_t child = 0;
  if (e == 0) {
    e = posix_spawn_file_actions_adddup2(&actions, ends[1], kChildSignFd);
    if (e == 0) e = posix_spawn_file_actions_addclosefrom_np(&actions, kChildSignFd + 1);
    if (e == 0) e = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
  }
  ::close(ends[1]);
  if (e != 0) {
    ::close(ends[0]);
    return Started::failure(system_error_text(e));
  }
  return started_program(child, ends[0]);
}

}  // namespace

ProgramFiles system_program_files() {
  return {something_at, remove_entry, rename_entry, create_new_file, check_private, spawn_program};
}

}  // namespace platform
