#include "app/legacy_migration.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "base/hex.hpp"
#include "platform/file_copy.hpp"
#include "platform/files.hpp"
#include "platform/random_bytes.hpp"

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

void report_skipped_folder(const fs::path& folder, const std::string& error) {
  write_line("marevo: skipping unreadable folder during migration: " + folder.string() + " (" + error + ")");
}

void report_migration_failure(const fs::path& current, const std::string& error) {
  write_line("marevo: legacy identity migration skipped for " + current.string() + ": " + error);
}

bool skipped_folder(const fs::path& name) {
  const std::string text = name.string();
  return std::find(kSkippedFolderNames.begin(), kSkippedFolderNames.end(), text) != kSkippedFolderNames.end();
}

// A name nobody can guess, so nobody can make the folder first and stop
// the migration.
base::Result<fs::path> temporary_folder_beside(const fs::path& current) {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::fill_random_bytes(bytes)) return base::Result<fs::path>::failure("the system random generator failed");
  return current.parent_path() / (".marevo-migrate-" + base::hex_lower(bytes));
}

// The temporary folder is nobody's to read until it is moved into place.
base::Status write_marker(const fs::path& folder) {
  return platform::write_file_in_place(folder / kMigrationMarkerName, kLegacyIdentifier);
}

void remove_folder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// What leaves one file or folder out of the copy, with a line, where any
// other error stops it: no permission to read it, and a path past the
// system's limit (a tree nested deeper than a path can name).
bool cannot_be_read(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == ENAMETOOLONG;
}

// Each level of the copy holds its folder open: past this depth a folder
// is left out (no data folder nests so deep) before the open folders run
// out.
constexpr int kMaxFolderDepth = 64;
constexpr const char* kNestedTooDeeply = "nested too deeply";

// Copies what `entries` lists, `depth` folders below the earlier folder,
// into the folder `destination`.
base::Status copy_entries(fs::directory_iterator entries, const fs::path& destination, int depth,
                          const MigrationCalls& calls) {
  std::error_code ec;
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) return base::Status::failure(ec.message());
    const fs::path from = entries->path();
    const fs::path name = from.filename();
    const fs::file_status status = entries->symlink_status(ec);
    if (ec) {
      if (!cannot_be_read(ec.value())) return base::Status::failure(ec.message());
      report_skipped_file(from, ec.message());
      ec.clear();
      continue;
    }

    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      if (skipped_folder(name)) continue;
      if (depth == kMaxFolderDepth) {
        report_skipped_folder(from, kNestedTooDeeply);
        continue;
      }
      fs::directory_iterator inner(from, ec);
      if (ec) {
        if (!cannot_be_read(ec.value())) return base::Status::failure(ec.message());
        report_skipped_folder(from, ec.message());
        ec.clear();
        continue;
      }
      const fs::path to = destination / name;
      int error_number = 0;
      if (auto made = platform::create_private_folder(to, &error_number); !made) {
        if (!cannot_be_read(error_number)) return made;
        report_skipped_folder(from, made.error());
        continue;
      }
      if (auto copied = copy_entries(std::move(inner), to, depth + 1, calls); !copied) return copied;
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
      if (!cannot_be_read(error_number)) return copied;
      report_skipped_file(from, copied.error());
    }
  }
  if (ec) return base::Status::failure(ec.message());
  return base::Status::success();
}

}  // namespace

MigrationCalls system_migration_calls() { return {platform::copy_regular_file, platform::rename_no_replace}; }

base::Status copy_legacy_tree(const fs::path& source, const fs::path& destination, const MigrationCalls& calls) {
  // The earlier folder itself must be readable: a copy of nothing would
  // mark the migration done.
  std::error_code ec;
  fs::directory_iterator entries(source, ec);
  if (ec) return base::Status::failure(ec.message());
  return copy_entries(std::move(entries), destination, 0, calls);
}

void migrate_legacy_folder(const fs::path& current, const MigrationCalls& calls) {
  const fs::path earlier = current.parent_path() / fs::path(kLegacyIdentifier);

  auto current_exists = platform::entry_exists(current);
  if (!current_exists) return report_migration_failure(current, current_exists.error());
  if (current_exists.value()) return;
  // The earlier folder may itself be a link the user made to where the
  // data now lives; it is the one path that is followed.
  auto earlier_exists = platform::folder_exists(earlier);
  if (!earlier_exists) return report_migration_failure(current, earlier_exists.error());
  if (!earlier_exists.value()) return;

  const auto named = temporary_folder_beside(current);
  if (!named) return report_migration_failure(current, named.error());
  const fs::path temp = named.value();
  if (auto made = platform::create_private_folder(temp); !made) return report_migration_failure(current, made.error());
  auto give_up = [&](const std::string& error) {
    remove_folder(temp);
    report_migration_failure(current, error);
  };
  if (auto copied = copy_legacy_tree(earlier, temp, calls); !copied) return give_up(copied.error());
  if (auto marked = write_marker(temp); !marked) return give_up(marked.error());

  // The current folder may have come into being while the copy ran; it is
  // never replaced.
  current_exists = platform::entry_exists(current);
  if (!current_exists) return give_up(current_exists.error());
  if (current_exists.value()) return remove_folder(temp);
  int error_number = 0;
  if (auto moved = calls.rename_no_replace(temp, current, &error_number); !moved) {
    if (error_number == EEXIST) return remove_folder(temp);
    return give_up(moved.error());
  }
}

}  // namespace app
