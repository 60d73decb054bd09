#include "updater/update_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"

namespace updater {

std::string update_log_line(std::int64_t unix_seconds, std::string_view version, std::string_view message) {
  std::string line = std::to_string(unix_seconds);
  line += " v";
  line += version;
  line += ' ';
  line += message;
  line += '\n';
  return line;
}

std::optional<std::filesystem::path> update_log_path(const std::optional<std::filesystem::path>& roaming_root,
                                                     std::string_view identifier) {
  if (!roaming_root) return std::nullopt;
  return *roaming_root / std::string(identifier) / kUpdateLogName;
}

void append_update_log(const std::filesystem::path& path, std::string_view line) {
  (void)platform::create_directories(path.parent_path());
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return;
    if (static_cast<std::uint64_t>(st.st_size) > kUpdateLogLimit) (void)::unlink(path.c_str());
  }
  // Never through a link, never waiting on a pipe someone put there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

}  // namespace updater
