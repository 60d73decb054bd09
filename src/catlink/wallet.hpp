#pragma once
// The wallet shared with the cat application, "wallet.json" in the sync
// folder.
#include <cstdint>
#include <filesystem>

#include "base/result.hpp"

namespace catlink {

// Pays typing into the wallet: copper and totalEarnedCopper rise by
// `copper` (saturating), updatedAt becomes `now_ms`.
base::Status credit_typing_copper(const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms);

}  // namespace catlink
