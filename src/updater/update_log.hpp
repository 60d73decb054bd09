#pragma once
// The updater's own small text log: one line per step of every check and
// installation, kept below 64 KiB by starting over.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

inline constexpr const char* kUpdateLogName = "update.log";
// A log longer than this is deleted before the next line.
inline constexpr std::uint64_t kUpdateLogLimit = 65536;

// "<unix seconds> v<version> <message>\n".
std::string update_log_line(std::int64_t unix_seconds, std::string_view version, std::string_view message);

// The log's path: the application's folder under the roaming root; none
// without a root.
std::optional<std::filesystem::path> update_log_path(const std::optional<std::filesystem::path>& roaming_root,
                                                     std::string_view identifier);

// Appends one line to the log at `path`, creating its folders. Never fails
// and never stops a check: whatever goes wrong, the line is dropped. A link
// or anything but a regular file at the path is left alone.
void append_update_log(const std::filesystem::path& path, std::string_view line);

}  // namespace updater
