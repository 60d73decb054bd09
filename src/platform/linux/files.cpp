#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace platform {

namespace {

void set_error(int* out, int value) {
  if (out) *out = value;
}

// Counts over every call and every attempt, so no two writers of this
// process ever share a temporary name.
std::atomic<std::uint64_t> temp_counter{0};

// Gives up only when this many names in a row are taken by files that are
// not ours.
constexpr int kMaxTempAttempts = 10000;

// Readable by the owner only: the same helper writes protected keys.
constexpr unsigned kAtomicFilePermissions = 0600;

}  // namespace

std::string system_error_text(int error_number) { return std::system_category().message(error_number); }

long current_process_id() { return static_cast<long>(::getpid()); }

base::Result<std::string> read_file(const std::filesystem::path& path, int* error_number) {
  set_error(error_number, 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    set_error(error_number, e);
    return base::Result<std::string>::failure(system_error_text(e));
  }
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    set_error(error_number, e);
    return base::Result<std::string>::failure(system_error_text(e));
  }
  ::close(fd);
  return data;
}

base::Status create_directories(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::Status::failure(ec.message());
  // An existing non-folder at the path is not an error to the library on
  // every version; it is one to us.
  if (!std::filesystem::is_directory(folder, ec))
    return base::Status::failure(ec ? ec.message() : system_error_text(ENOTDIR));
  return base::Status::success();
}

base::Status replace_through_temp(const std::filesystem::path& temp, const std::filesystem::path& target,
                                  std::string_view bytes, const TempFileOptions& options, int* error_number) {
  set_error(error_number, 0);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (options.exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(temp.c_str(), flags, static_cast<mode_t>(options.permissions));
  const bool created = fd >= 0;
  auto fail = [&](int e) {
    if (fd >= 0) ::close(fd);
    // An exclusive create that failed made no file, and the one in the way
    // is not ours to delete.
    if (created || !options.exclusive) ::unlink(temp.c_str());
    set_error(error_number, e);
    return base::Status::failure(system_error_text(e));
  };
  if (fd < 0) return fail(errno);

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  return base::Status::success();
}

base::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const auto name = path.filename();
  if (name.empty() || name == "." || name == "..") return base::Status::failure(system_error_text(EINVAL));
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (auto made = platform::create_directories(parent); !made) return made;

  const TempFileOptions options{.exclusive = true, .permissions = kAtomicFilePermissions};
  const std::string prefix = "." + name.string() + "." + std::to_string(current_process_id()) + ".";
  for (int attempt = 0;; ++attempt) {
    const auto temp = parent / (prefix + std::to_string(temp_counter.fetch_add(1)) + ".tmp");
    int error_number = 0;
    auto done = replace_through_temp(temp, path, bytes, options, &error_number);
    if (done || error_number != EEXIST || attempt + 1 >= kMaxTempAttempts) return done;
  }
}

base::Result<std::optional<std::string>> read_file_limited(const std::filesystem::path& path, std::size_t limit) {
  using Answer = base::Result<std::optional<std::string>>;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) return std::optional<std::string>();
    return Answer::failure(system_error_text(e));
  }
  // One byte past the limit is enough to tell a longer file.
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const std::size_t room = limit + 1 - data.size();
    const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
      if (data.size() > limit) break;
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    return Answer::failure(system_error_text(e));
  }
  ::close(fd);
  if (data.size() > limit) return Answer::failure("Tampered");
  return std::optional<std::string>(std::move(data));
}

}  // namespace platform
