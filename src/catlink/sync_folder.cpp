#include "catlink/sync_folder.hpp"

namespace catlink {

// Placeholders until the sync folder is built.
std::optional<std::filesystem::path> sync_dir() { return std::nullopt; }
std::optional<std::filesystem::path> sync_dir_unchecked() { return std::nullopt; }
bool cat_app_live(const std::filesystem::path&, std::uint64_t) { return false; }

}  // namespace catlink
