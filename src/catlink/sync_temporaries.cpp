/*
 * Clears leftover temporary files from the sync folder, guided by the list of written records.
 */
#include "catlink/sync_temporaries.hpp"

#include <string_view>

#include "catlink/sync_records.hpp"
#include "platform/files.hpp"

namespace catlink {

void remove_stale_sync_temporaries(const std::filesystem::path& folder) {
  platform::remove_stale_temporary_files(folder, [](std::string_view stem) {
    // One match is enough; a stem that no record claims is not selected.
    for (const WrittenSyncRecord& record : written_sync_records())
      if (record.is_temporary_stem(stem)) return true;
    return false;
  });
}

}  // namespace catlink
