#pragma once
// The two sync-folder records of a raid: the profile the cat application
// writes about its cat ("cat-profile.json"), and the away command this
// program writes while the cat is out on a raid ("cat-away.json").
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "catlink/sync_records.hpp"

namespace catlink {

inline constexpr const char* kCatProfileFile = "cat-profile.json";
// A longer cat-profile.json is not a profile: the cat application writes a
// name, a skin and a few accessories.
inline constexpr std::size_t kCatProfileMaxBytes = 64 * 1024;
// How old a profile may be and still be the running cat's.
inline constexpr std::uint64_t kCatProfileFreshMs = 5000;
// The raid commands' answer when no sync folder resolves.
inline constexpr const char* kAppdataMissing = "APPDATA missing";

// "cat-profile.json", written by the cat application only.
struct CatProfileSnapshot {
  std::uint8_t v = 0;
  std::uint64_t ts = 0;  // Unix ms
  std::uint32_t pid = 0;
  std::string name;
  std::string skin_id;
  std::vector<std::string> accessories;
  bool operator==(const CatProfileSnapshot&) const = default;
};

// The record from its JSON text (object or field-order array form;
// accessories may be absent or null).
base::Result<CatProfileSnapshot> parse_cat_profile(std::string_view text);

// The profile in `folder` when it is a version-1 record of a real process
// written at most 5 s before `now_ms` (and not after it); none for a
// missing, unreadable, oversized, unparsable or stale file.
std::optional<CatProfileSnapshot> live_cat_profile(const std::filesystem::path& folder, std::uint64_t now_ms);

// The reply to the pages: v, ts, pid, name, skinId, accessories in order.
base::Json cat_profile_json(const CatProfileSnapshot& profile);

// "cat-away.json", written by this program only.
struct CatAwayCommand {
  std::uint8_t v = 1;
  bool active = false;
  std::string raid_id;
  std::string target_name;
  std::uint64_t started_at = 0;            // Unix ms
  std::uint64_t ends_at = 0;               // Unix ms
  std::optional<std::string> last_report;  // the key is left out without one
  bool operator==(const CatAwayCommand&) const = default;
};

// What the pages send, and so what the away record may hold: a raid id as
// the raid client takes one (counted as the pages count, in UTF-16 units),
// a name as it cuts one (characters), and an outcome of a sentence or two.
inline constexpr std::size_t kRaidIdMaxUnits = 128;
inline constexpr std::size_t kRaidNameMaxChars = 64;
inline constexpr std::size_t kRaidReportMaxBytes = 4096;

// The arguments' readers: the string, or why it is refused.
base::Result<std::string> read_raid_id(const base::Json& value);
base::Result<std::string> read_raid_name(const base::Json& value);
base::Result<std::string> read_raid_report(const base::Json& value);

// The cat away on the raid `raid_id` at `target_name` from `started_at`
// until `ends_at`.
CatAwayCommand cat_away_on_raid(std::string raid_id, std::string target_name, std::uint64_t started_at,
                                std::uint64_t ends_at);
// The cat back at `now_ms`, with the raid's report when there is one.
CatAwayCommand cat_back_home(std::uint64_t now_ms, std::optional<std::string> report);

// The file text: compact, the keys in their order.
std::string cat_away_json(const CatAwayCommand& command);

// Replaces the file at `file` (its folder made when missing) through the
// atomic writer, never through a link; the system's error text on failure.
base::Status write_cat_away(const std::filesystem::path& file, const CatAwayCommand& command);

}  // namespace catlink
