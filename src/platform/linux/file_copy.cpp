#include "platform/file_copy.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/files.hpp"

namespace platform {
namespace {

constexpr std::size_t kCopyChunkBytes = 128 * 1024;

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }
  // Closing a written file is where some file systems report a failed write.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

base::Status failure(int* error_out, int error_number, std::string text) {
  if (error_out) *error_out = error_number;
  return base::Status::failure(std::move(text));
}

base::Status failure(int* error_out, int error_number) {
  return failure(error_out, error_number, system_error_text(error_number));
}

// The bytes of `from` in [begin, end) to the same place in `to`; stops
// early where the file ends sooner.
int copy_range(int from, int to, off_t begin, off_t end) {
  std::array<char, kCopyChunkBytes> buffer;
  for (off_t at = begin; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
    const ssize_t n = ::pread(from, buffer.data(), want, at);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += written;
    }
    at += n;
  }
  return 0;
}

// Every byte of `from` to the empty `to`, its holes left holes: only the
// data between them is copied and the length set at the end, so a sparse
// file costs what it holds, not what it measures. Where the file system
// cannot tell data from holes, all of it is data.
int copy_contents(int from, int to, const struct stat& st) {
  // A file that takes a block for every byte has no hole worth looking for.
  if (static_cast<std::uintmax_t>(st.st_blocks) * 512 >= static_cast<std::uintmax_t>(st.st_size))
    return copy_range(from, to, 0, std::numeric_limits<off_t>::max());
  off_t offset = 0;
  for (;;) {
    const off_t data = ::lseek(from, offset, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // nothing but a hole from here
      if (errno != EINVAL && errno != EOPNOTSUPP) return errno;
      const off_t end = ::lseek(from, 0, SEEK_END);
      if (end < 0) return errno;
      if (const int e = copy_range(from, to, offset, end); e != 0) return e;
      offset = end;
      break;
    }
    const off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0) return errno;
    if (const int e = copy_range(from, to, data, hole); e != 0) return e;
    offset = hole;
  }
  const off_t length = ::lseek(from, 0, SEEK_END);
  if (length < 0) return errno;
  if (::ftruncate(to, length) != 0) return errno;
  return 0;
}

}  // namespace

base::Status copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to, int* error_number) {
  if (error_number) *error_number = 0;
  // O_NONBLOCK: a FIFO put in the file's place would otherwise wait for a
  // writer.
  OpenFile source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (source.get() < 0) return failure(error_number, errno);
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) return failure(error_number, errno);
  if (!S_ISREG(st.st_mode)) return failure(error_number, EINVAL, kNotRegularFile);

  OpenFile target(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, st.st_mode & 0777));
  if (target.get() < 0) return failure(error_number, errno);
  if (const int e = copy_contents(source.get(), target.get(), st); e != 0) return failure(error_number, e);
  // The times are a courtesy; a file system that refuses them still has
  // the whole file.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::futimens(target.get(), times);
  if (target.close() != 0) return failure(error_number, errno);
  return base::Status::success();
}

base::Status rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, int* error_number) {
  if (error_number) *error_number = 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return base::Status::success();
  const int e = errno;
  // A file system without the flag: a plain rename right after a fresh
  // look, which can only lose to something created in between.
  if (e == EINVAL || e == ENOSYS) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return failure(error_number, EEXIST);
    if (errno != ENOENT) return failure(error_number, errno);
    if (::rename(from.c_str(), to.c_str()) == 0) return base::Status::success();
    return failure(error_number, errno);
  }
  return failure(error_number, e);
}

base::Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to, int* error_number) {
  if (error_number) *error_number = 0;
  if (std::rename(from.c_str(), to.c_str()) == 0) return base::Status::success();
  return failure(error_number, errno != 0 ? errno : -1);
}

}  // namespace platform
