#pragma once
// What saves into the sync folder leave behind when this program dies
// mid-write.
#include <filesystem>

namespace catlink {

// Deletes the stale temporary files of every record this program writes
// into `folder` (written_sync_records; see
// platform::remove_stale_temporary_files); the cat application's own files
// are never touched.
void remove_stale_sync_temporaries(const std::filesystem::path& folder);

}  // namespace catlink
