#include "app/legacy_migration.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/file_copy.hpp"
#include "platform/files.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr bool valid_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
static_assert(valid_folder_name(kLegacyIdentifier), "MAREVO_LEGACY_IDENTIFIER must be a plain folder name");

// The web view's caches and crash reports, by exact name at any depth.
constexpr std::array<std::string_view, 10> kSkippedFolderNames = {
    "Cache",           "Cache_Data",    "Code Cache",        "GPUCache",    "DawnCache",
    "DawnWebGPUCache", "GrShaderCache", "GraphiteDawnCache", "ShaderCache", "Crashpad",
};

void write_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void report_skipped_file(const fs::path& file, const std::string& error) {
  write_line("marevo: skipping locked/unreadable file during migration: " + file.string() + " (" + error + ")");
}

void report_migration_failure(const fs::path& current, const std::string& error) {
  write_line("marevo: legacy identity migration skipped for " + current.string() + ": " + error);
}

bool skipped_folder(const fs::path& name) {
  const std::string text = name.string();
  return std::find(kSkippedFolderNames.begin(), kSkippedFolderNames.end(), text) != kSkippedFolderNames.end();
}

// Whether something is at the path itself; a link counts, whatever it
// points to.
base::Result<bool> something_at(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return base::Result<bool>::failure(platform::system_error_text(errno));
}

// The earlier folder may itself be a link the user made to where the data
// now lives; it is the one path that is followed.
base::Result<bool> earlier_folder_exists(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return base::Result<bool>::failure(platform::system_error_text(errno));
  }
  if (!S_ISDIR(st.st_mode)) return base::Result<bool>::failure(platform::system_error_text(ENOTDIR));
  return true;
}

long long nanoseconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

fs::path temporary_folder_beside(const fs::path& current) {
  return current.parent_path() / (".marevo-migrate-" + std::to_string(platform::current_process_id()) + "-" +
                                  std::to_string(nanoseconds_since_epoch()));
}

base::Status create_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return base::Status::success();
  return base::Status::failure(platform::system_error_text(errno));
}

base::Status write_marker(const fs::path& folder) {
  const fs::path marker = folder / kMigrationMarkerName;
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return base::Status::failure(platform::system_error_text(errno));
  const std::string_view text = kLegacyIdentifier;
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return base::Status::failure(platform::system_error_text(error));
  return base::Status::success();
}

void remove_folder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

bool locked_or_unreadable(int error_number) { return error_number == EACCES || error_number == EPERM; }

}  // namespace

MigrationCalls system_migration_calls() { return {platform::copy_regular_file, platform::rename_no_replace}; }

base::Status copy_legacy_tree(const fs::path& source, const fs::path& destination, const MigrationCalls& calls) {
  std::error_code ec;
  fs::directory_iterator entries(source, ec);
  if (ec) return base::Status::failure(ec.message());
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) return base::Status::failure(ec.message());
    const fs::path from = entries->path();
    const fs::path name = from.filename();
    const fs::file_status status = entries->symlink_status(ec);
    if (ec) return base::Status::failure(ec.message());

    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      if (skipped_folder(name)) continue;
      const fs::path to = destination / name;
      if (auto made = create_folder(to); !made) return made;
      if (auto copied = copy_legacy_tree(from, to, calls); !copied) return copied;
      continue;
    }
    // A FIFO, a socket or a device holds no data of ours, and opening one
    // could wait for ever.
    if (!fs::is_regular_file(status)) {
      report_skipped_file(from, platform::kNotRegularFile);
      continue;
    }
    int error_number = 0;
    if (auto copied = calls.copy_file(from, destination / name, &error_number); !copied) {
      if (!locked_or_unreadable(error_number)) return copied;
      report_skipped_file(from, copied.error());
    }
  }
  if (ec) return base::Status::failure(ec.message());
  return base::Status::success();
}

void migrate_legacy_folder(const fs::path& current, const MigrationCalls& calls) {
  const fs::path earlier = current.parent_path() / fs::path(kLegacyIdentifier);

  auto current_exists = something_at(current);
  if (!current_exists) return report_migration_failure(current, current_exists.error());
  if (current_exists.value()) return;
  auto earlier_exists = earlier_folder_exists(earlier);
  if (!earlier_exists) return report_migration_failure(current, earlier_exists.error());
  if (!earlier_exists.value()) return;

  const fs::path temp = temporary_folder_beside(current);
  if (auto made = create_folder(temp); !made) return report_migration_failure(current, made.error());
  auto give_up = [&](const std::string& error) {
    remove_folder(temp);
    report_migration_failure(current, error);
  };
  if (auto copied = copy_legacy_tree(earlier, temp, calls); !copied) return give_up(copied.error());
  if (auto marked = write_marker(temp); !marked) return give_up(marked.error());

  // The current folder may have come into being while the copy ran; it is
  // never replaced.
  current_exists = something_at(current);
  if (!current_exists) return give_up(current_exists.error());
  if (current_exists.value()) return remove_folder(temp);
  int error_number = 0;
  if (auto moved = calls.rename_no_replace(temp, current, &error_number); !moved) {
    if (error_number == EEXIST) return remove_folder(temp);
    return give_up(moved.error());
  }
}

}  // namespace app
