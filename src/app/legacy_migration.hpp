#pragma once
// The program's data once lived in folders named after an earlier
// application identifier. On start, each of our folders that does not
// exist yet is made once as a copy of its earlier sibling, built in a
// temporary sibling and moved into place only when complete; the earlier
// folders are never changed.
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.hpp"

namespace app {

// The earlier identifier: the name of the earlier folders and the text of
// the marker that a migrated folder keeps.
inline constexpr std::string_view kLegacyIdentifier = MAREVO_LEGACY_IDENTIFIER;
inline constexpr const char* kMigrationMarkerName = ".migrated-from-pillarbowl-v1";

// The two file-system calls of a migration that can fail part of the way
// through; each answers the system's error text and sets the errno.
struct MigrationCalls {
  std::function<base::Status(const std::filesystem::path& from, const std::filesystem::path& to, int* error_number)>
      copy_file;
  std::function<base::Status(const std::filesystem::path& from, const std::filesystem::path& to, int* error_number)>
      rename_no_replace;
};

// The real ones, from the platform.
MigrationCalls system_migration_calls();

// Copies what the folder `source` holds into the empty folder
// `destination`, never following a link, leaving out the web view's cache
// folders and keeping the holes of sparse files. A file or a folder below
// `source` that cannot be read for lack of permission or because its path
// is past the system's limit, and anything that is not a regular file or a
// folder, is left out with a line on standard error and the copy goes on.
// Answers the first error that stops it.
base::Status copy_legacy_tree(const std::filesystem::path& source, const std::filesystem::path& destination,
                              const MigrationCalls& calls);

// Migrates `current` from its sibling named by the earlier identifier when
// `current` does not exist and the sibling does. Nothing is answered: a
// failure is one line on standard error and leaves `current` absent.
void migrate_legacy_folder(const std::filesystem::path& current, const MigrationCalls& calls);

}  // namespace app
