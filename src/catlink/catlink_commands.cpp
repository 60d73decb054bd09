#include "catlink/catlink_commands.hpp"

#include <optional>
#include <string>

#include "catlink/ink_draw.hpp"
#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "commands/caller_checks.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "platform/clock.hpp"

namespace catlink {
namespace {

using JsonResult = base::Result<base::Json>;

JsonResult get_cat_connection(commands::CommandCall& call) {
  if (auto caller = commands::require_studio(call.window); !caller) return JsonResult::failure(caller.error());
  const auto folder = sync_dir_unchecked();
  return base::Json(folder ? cat_app_live(*folder, platform::unix_time_ms()) : false);
}

// An unreadable wallet shows as the empty one; it is never replaced here.
JsonResult wallet_get_state(commands::CommandCall& call) {
  if (auto caller = commands::require_studio_or_main(call.window); !caller) return JsonResult::failure(caller.error());
  WalletRecord record;
  if (const auto folder = sync_dir()) {
    LoadedWallet loaded = load_wallet(*folder);
    if (loaded.file == WalletFile::record) record = std::move(loaded.record);
  }
  return wallet_view_json(wallet_view(record));
}

JsonResult wallet_fish_ink_draw(commands::CommandCall& call, const std::optional<std::string>& pool) {
  if (auto caller = commands::require_studio(call.window); !caller) return JsonResult::failure(caller.error());
  const auto folder = sync_dir();
  if (!folder) return JsonResult::failure(kWalletUnavailable);
  const InkRoll roll = next_ink_roll();
  auto drawn =
      fish_ink_draw(call.app.state<closed_vault::ClosedVault>(), *folder, *pool, roll, platform::unix_time_ms());
  if (!drawn) return JsonResult::failure(drawn.error());
  (void)call.app.emit("vault-progress-changed", base::Json(nullptr), shell::EmitTarget::all());
  return fish_ink_draw_json(drawn.value());
}

}  // namespace

void register_catlink_commands(commands::CommandRegistry& registry) {
  registry.add("get_cat_connection", get_cat_connection);
  registry.add("wallet_get_state", wallet_get_state);
  registry.add("wallet_fish_ink_draw",
               commands::read_then_run([](commands::ArgReader& a) { return a.string("pool"); }, wallet_fish_ink_draw));
}

}  // namespace catlink
