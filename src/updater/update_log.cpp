#include "updater/update_log.hpp"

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
  // A log past its limit starts over. Looked at without following links,
  // a link has a size of its own, so nothing is deleted through one; the
  // append then refuses a link, a pipe or anything else not a file.
  auto found = platform::file_identity(path, /*follow_links=*/false);
  if (found && found->has_value() && (*found)->size > kUpdateLogLimit) (void)platform::remove_file(path);
  (void)platform::append_to_file(path, line);
}

}  // namespace updater
