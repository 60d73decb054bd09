#pragma once
// The folder this program shares with the sibling cat application, and the
// record the cat application writes about its window.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace catlink {

// "<roaming folder>/Brambel/sync"; none when the environment names no
// roaming folder.
std::optional<std::filesystem::path> sync_dir();
std::optional<std::filesystem::path> sync_dir_unchecked();

// The cat application wrote a valid record of its window at most 3 s ago.
bool cat_app_live(const std::filesystem::path& folder, std::uint64_t now_ms);

}  // namespace catlink
