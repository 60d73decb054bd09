#include "platform/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/hex.hpp"
#include "platform/random_bytes.hpp"

namespace platform {

namespace {

namespace fs = std::filesystem;

void set_error(int* out, int value) {
  if (out) *out = value;
}

// A taken name means another writer drew the same 64 random bits; a second
// draw is all but certain to be free.
constexpr int kMaxTempAttempts = 8;
constexpr std::size_t kTempRandomBytes = 8;
constexpr std::string_view kTempSuffix = ".tmp";
constexpr const char* kRandomFailed = "the system random generator failed";

// Readable by the owner only: the same helpers write protected keys.
constexpr mode_t kPrivateFilePermissions = 0600;

constexpr int kMaxUnreadableCopies = 9;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // The result of close(2); closing twice is a no-op.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 ? ::close(fd) : 0;
  }

 private:
  int fd_;
};

// Every byte, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

template <class T>
base::Result<T> failure(int* out, int e, std::string text) {
  set_error(out, e);
  return base::Result<T>::failure(std::move(text));
}

bool is_lower_hex(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The stem of one of write_file_atomically's temporary names: what stands
// between the leading "." and the random part; none for another name.
std::optional<std::string_view> temporary_stem_of(std::string_view name) {
  const std::size_t digits = 2 * kTempRandomBytes;
  const std::size_t tail = 1 + digits + kTempSuffix.size();
  if (name.size() < 1 + 1 + tail || name[0] != '.' || !name.ends_with(kTempSuffix)) return std::nullopt;
  const std::size_t dot = name.size() - tail;
  if (name[dot] != '.' || !is_lower_hex(name.substr(dot + 1, digits))) return std::nullopt;
  return name.substr(1, dot - 1);
}

// Whether a missing `path` is missing only because a link on the way leads
// nowhere (its target's volume not mounted, say): walks up to the nearest
// part that exists.
bool has_dangling_link(const fs::path& path) {
  for (fs::path part = path; !part.empty(); part = part.parent_path()) {
    struct stat st {};
    if (::lstat(part.c_str(), &st) == 0) return ::stat(part.c_str(), &st) != 0;
    if (part == part.parent_path()) break;
  }
  return false;
}

template <class T>
base::Result<T> refused(int e) {
  return base::Result<T>::failure(system_error_text(e));
}

// The folders named by set_program_data_folders.
struct DataFolders {
  std::mutex mutex;
  std::vector<fs::path> named;
};
DataFolders& data_folders() {
  static DataFolders folders;
  return folders;
}

// The program's data folders as they are now, every link on the way
// resolved; a folder not made yet resolves as far as it exists.
std::vector<fs::path> resolved_data_folders() {
  std::vector<fs::path> named;
  {
    std::lock_guard<std::mutex> lock(data_folders().mutex);
    named = data_folders().named;
  }
  std::vector<fs::path> resolved;
  for (const fs::path& folder : named) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(folder, ec);
    if (!ec && real.is_absolute()) resolved.push_back(std::move(real));
  }
  return resolved;
}

// Whether `file` lies inside `folder`, both resolved: the folder itself
// is not a file inside it.
bool lies_inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
    if (part->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *part) return false;
  }
  return f != file.end();
}

// The file a write to `path` replaces under `links`: `path` itself, or
// the regular file of ours a link there leads to.
base::Result<fs::path> write_target(const fs::path& path, LinkPolicy links) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (links == LinkPolicy::never_follow) return refused<fs::path>(ELOOP);
  LinkedFile target;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (real) {
    if (::stat(real.get(), &st) != 0) return refused<fs::path>(errno);
    target = {S_ISREG(st.st_mode) ? LinkedFile::Kind::regular : LinkedFile::Kind::other, fs::path(real.get()),
              static_cast<unsigned>(st.st_uid)};
  } else if (errno != ENOENT) {
    return refused<fs::path>(errno);
  }
  const std::vector<fs::path> folders = resolved_data_folders();
  if (auto allowed = settings_link_allowed(target, static_cast<unsigned>(::geteuid()), folders); !allowed)
    return base::Result<fs::path>::failure(allowed.error());
  return target.resolved;
}

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

base::Status settings_link_allowed(const LinkedFile& target, unsigned user_id, std::span<const fs::path> folders) {
  if (target.kind == LinkedFile::Kind::missing) return base::Status::failure(kDanglingLink);
  if (target.kind != LinkedFile::Kind::regular) return base::Status::failure(kNotRegularFile);
  if (target.owner_id != user_id) return base::Status::failure(kLinkToOthersFile);
  for (const fs::path& folder : folders)
    if (lies_inside(target.resolved, folder)) return base::Status::success();
  return base::Status::failure(kLinkOutOfDataFolders);
}

void set_program_data_folders(std::vector<fs::path> folders) {
  std::lock_guard<std::mutex> lock(data_folders().mutex);
  data_folders().named = std::move(folders);
}

base::Status link_allowed(const fs::path& path, LinkPolicy links) {
  auto target = write_target(path, links);
  if (!target) return base::Status::failure(target.error());
  return base::Status::success();
}

std::string system_error_text(int error_number) { return std::system_category().message(error_number); }

long current_process_id() { return static_cast<long>(::getpid()); }

base::Status create_directories(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::Status::failure(ec.message());
  // An existing non-folder at the path is not an error to the library on
  // every version; it is one to us.
  if (!fs::is_directory(folder, ec)) return base::Status::failure(ec ? ec.message() : system_error_text(ENOTDIR));
  return base::Status::success();
}

base::Status create_private_folder(const fs::path& folder, int* error_number) {
  set_error(error_number, 0);
  if (::mkdir(folder.c_str(), 0700) == 0) return base::Status::success();
  const int e = errno;
  set_error(error_number, e);
  return base::Status::failure(system_error_text(e));
}

base::Result<bool> entry_exists(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return base::Result<bool>::failure(system_error_text(errno));
}

base::Result<bool> folder_exists(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return base::Result<bool>::failure(system_error_text(errno));
  }
  if (!S_ISDIR(st.st_mode)) return base::Result<bool>::failure(system_error_text(ENOTDIR));
  return true;
}

base::Status remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return base::Status::success();
  return base::Status::failure(system_error_text(errno));
}

base::Status write_file_in_place(const fs::path& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivateFilePermissions));
  if (fd.get() < 0) return base::Status::failure(system_error_text(errno));
  int error = write_all(fd.get(), bytes);
  if (fd.close() != 0 && error == 0) error = errno;
  if (error != 0) return base::Status::failure(system_error_text(error));
  return base::Status::success();
}

base::Status append_to_file(const fs::path& path, std::string_view bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return base::Status::failure(system_error_text(ELOOP));
    if (!S_ISREG(st.st_mode)) return base::Status::failure(kNotRegularFile);
  }
  // Looked at again once open: something else may have been put there
  // meanwhile, and a pipe opened without waiting takes nothing from us.
  Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               kPrivateFilePermissions));
  if (fd.get() < 0) return base::Status::failure(system_error_text(errno));
  if (::fstat(fd.get(), &st) != 0) return base::Status::failure(system_error_text(errno));
  if (!S_ISREG(st.st_mode)) return base::Status::failure(kNotRegularFile);
  int error = write_all(fd.get(), bytes);
  if (fd.close() != 0 && error == 0) error = errno;
  if (error != 0) return base::Status::failure(system_error_text(error));
  return base::Status::success();
}

base::Result<std::optional<FileIdentity>> file_identity(const fs::path& path, bool follow_links) {
  using Answer = base::Result<std::optional<FileIdentity>>;
  struct stat st {};
  if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0)
    return std::optional<FileIdentity>(identity_of(st));
  if (errno == ENOENT) return std::optional<FileIdentity>();
  return Answer::failure(system_error_text(errno));
}

base::Result<std::optional<std::string>> read_file_limited(const fs::path& path, std::size_t limit,
                                                           const ReadOptions& options) {
  using Answer = std::optional<std::string>;
  int* const error_out = options.error_number;
  set_error(error_out, 0);
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.follow_links ? 0 : O_NOFOLLOW);
  Fd fd(::open(path.c_str(), flags));
  if (fd.get() < 0) {
    const int e = errno;
    if (e == ENOENT && !has_dangling_link(path)) return Answer();
    if (e == ENOENT) return failure<Answer>(error_out, e, kDanglingLink);
    return failure<Answer>(error_out, e, system_error_text(e));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    const int e = errno;
    return failure<Answer>(error_out, e, system_error_text(e));
  }
  if (S_ISDIR(st.st_mode)) return failure<Answer>(error_out, EISDIR, system_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return failure<Answer>(error_out, EINVAL, kNotRegularFile);
  if (options.ownership)
    *options.ownership = {static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_mode & 07777)};
  if (options.identity) *options.identity = identity_of(st);
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit)
    return failure<Answer>(error_out, EFBIG, system_error_text(EFBIG));

  // The size may change while we read: one byte past the limit is enough
  // to tell a longer file.
  std::string data;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const std::size_t room = limit + 1 - data.size();
    const ssize_t n = ::read(fd.get(), buffer.data(), room < buffer.size() ? room : buffer.size());
    if (n > 0) {
      data.append(buffer.data(), static_cast<std::size_t>(n));
      if (data.size() > limit) return failure<Answer>(error_out, EFBIG, system_error_text(EFBIG));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    const int e = errno;
    return failure<Answer>(error_out, e, system_error_text(e));
  }
  return Answer(std::move(data));
}

std::optional<std::string> temporary_name(std::string_view target_name) {
  std::array<std::uint8_t, kTempRandomBytes> random{};
  if (!fill_random_bytes(random)) return std::nullopt;
  return "." + std::string(target_name) + "." + base::hex_lower(random) + std::string(kTempSuffix);
}

base::Status write_file_atomically(const fs::path& path, std::string_view bytes, LinkPolicy links) {
  AtomicWriteOptions options;
  options.links = links;
  return write_file_atomically(path, bytes, options);
}

base::Status write_file_atomically(const fs::path& path, std::string_view bytes, const AtomicWriteOptions& options) {
  const auto name = path.filename();
  if (name.empty() || name == "." || name == "..") return base::Status::failure(system_error_text(EINVAL));
  auto target = write_target(path, options.links);
  if (!target) return base::Status::failure(target.error());
  const fs::path& file = target.value();
  const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (auto made = platform::create_directories(parent); !made) return made;

  for (int attempt = 1;; ++attempt) {
    auto temp_name = temporary_name(options.temporary_stem.empty() ? file.filename().string() : options.temporary_stem);
    if (!temp_name) return base::Status::failure(kRandomFailed);
    const fs::path temp = parent / *temp_name;
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFilePermissions));
    if (fd.get() < 0) {
      const int e = errno;
      if (e == EEXIST && attempt < kMaxTempAttempts) continue;
      return base::Status::failure(system_error_text(e));
    }
    // From here the temporary file is ours, and goes on any failure.
    auto fail = [&](int e) {
      fd.close();
      ::unlink(temp.c_str());
      return base::Status::failure(system_error_text(e));
    };
    if (const int e = write_all(fd.get(), bytes); e != 0) return fail(e);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (fd.close() != 0) return fail(errno);
    if (options.rename) {
      if (const int e = options.rename(temp, file); e != 0) return fail(e);
    } else if (::rename(temp.c_str(), file.c_str()) != 0) {
      return fail(errno);
    }
    return base::Status::success();
  }
}

int remove_stale_temporary_files(const fs::path& folder, std::span<const std::string_view> targets,
                                 std::chrono::seconds min_age) {
  return remove_stale_temporary_files(
      folder,
      [&](std::string_view stem) {
        for (const std::string_view target : targets)
          if (stem == target) return true;
        return false;
      },
      min_age);
}

int remove_stale_temporary_files(const fs::path& folder, const std::function<bool(std::string_view stem)>& is_ours,
                                 std::chrono::seconds min_age) {
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return 0;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const auto stem = temporary_stem_of(name);
    if (!stem || !is_ours(*stem)) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < min_age.count()) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

base::Result<fs::path> move_aside_unreadable(const fs::path& path) {
  const std::string base_name = path.string() + ".unreadable";
  for (int copy = 1; copy <= kMaxUnreadableCopies; ++copy) {
    const fs::path aside = copy == 1 ? fs::path(base_name) : fs::path(base_name + "." + std::to_string(copy));
    // Never replaces what is already there, not even in a race.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) return base::Result<fs::path>::failure(system_error_text(errno));
  }
  return base::Result<fs::path>::failure(system_error_text(EEXIST));
}

}  // namespace platform
