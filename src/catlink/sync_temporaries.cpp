#include "catlink/sync_temporaries.hpp"

#include <string_view>

#include "catlink/fish_glass.hpp"
#include "catlink/wallet.hpp"
#include "platform/files.hpp"

namespace catlink {

void remove_stale_sync_temporaries(const std::filesystem::path& folder) {
  platform::remove_stale_temporary_files(
      folder, [](std::string_view stem) { return stem == kWalletFile || is_fish_glass_temporary_stem(stem); });
}

}  // namespace catlink
