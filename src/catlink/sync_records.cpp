/*
 * Pairs each written file name with the test that recognises the stems of its temporary files.
 */
#include "catlink/sync_records.hpp"

#include <array>

#include "catlink/fish_glass.hpp"

namespace catlink {
namespace {

constexpr std::array<WrittenSyncRecord, 3> kWritten{{
    {kWalletFile, [](std::string_view stem) { return stem == kWalletFile; }},
    {kFishGlassFile, is_fish_glass_temporary_stem},
    {kCatAwayFile, [](std::string_view stem) { return stem == kCatAwayFile; }},
}};

}  // namespace

// The span stays valid throughout, since the table is static.
std::span<const WrittenSyncRecord> written_sync_records() { return kWritten; }

}  // namespace catlink
