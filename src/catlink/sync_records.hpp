#pragma once
// Every record this program writes into the sync folder it shares with the
// cat application, in one list: the writers take their file names from it,
// and the start-up clean-up removes the temporary files of exactly these.
#include <span>
#include <string_view>

namespace catlink {

inline constexpr const char* kWalletFile = "wallet.json";
inline constexpr const char* kFishGlassFile = "fish-glass.json";
inline constexpr const char* kCatAwayFile = "cat-away.json";

struct WrittenSyncRecord {
  const char* file;
  // Whether a temporary file's stem (see platform::temporary_name) is one
  // this record's writer gives its own.
  bool (*is_temporary_stem)(std::string_view stem);
};

std::span<const WrittenSyncRecord> written_sync_records();

}  // namespace catlink
