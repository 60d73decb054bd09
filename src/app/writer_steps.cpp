/*
 * Fills in the callbacks through which the key-count writer reaches the clock, the sync folder,
 * the vault, the pages and the cloud. Several hold references to the application or its vault, so
 * both must outlive the steps. The wallet and vault callbacks also share one note and depend on
 * being called in that order.
 */
#include "app/writer_steps.hpp"

#include <memory>
#include <optional>

#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "catlink/wallet_settlement.hpp"
#include "cloud/typing_report.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "platform/clock.hpp"

namespace app {

void start_typing_report(shell::App& app) { (void)cloud::start_typing_report(app.state<cloud::CloudBridge>()); }

bool cat_app_live_now(std::uint64_t now_ms) {
  auto folder = catlink::sync_dir();
  return folder && catlink::cat_app_live(*folder, now_ms);
}

void pay_wallet_then_vault(typing_counter::WriterSteps& steps, closed_vault::ClosedVault& vault) {
  // The copper paid and the keys credited in one cycle are one pair: its
  // note lives here between the two steps, on the writer's thread alone.
  auto pair = std::make_shared<std::optional<catlink::SettlementPair>>();
  // Both closures own the same optional through the shared pointer, so it lives as long as either
  // of them and moving the steps does not split it.
  steps.pay_wallet = [&vault, pair](std::uint64_t copper, std::uint64_t now_ms) {
    // With no sync folder this step leaves the note untouched, while the key credit below has no
    // such condition.
    if (auto folder = catlink::sync_dir())
      (void)catlink::pay_typing_copper_noted(*pair, vault, *folder, copper, now_ms, catlink::system_settlement_calls());
  };
  steps.credit_vault = [&vault, pair](std::uint64_t keys, std::uint64_t day) {
    return catlink::credit_typing_keys_noted(*pair, vault, keys, day, catlink::system_settlement_calls());
  };
}

typing_counter::WriterSteps program_writer_steps(shell::App& app) {
  typing_counter::WriterSteps steps;
  steps.unix_ms = platform::unix_time_ms;
  steps.cat_live = cat_app_live_now;
  steps.utc_day = [] { return closed_vault::utc_day(); };
  pay_wallet_then_vault(steps, app.state<closed_vault::ClosedVault>());
  steps.announce_vault_saved = [&app] {
    (void)app.emit("vault-progress-changed", base::Json(nullptr), shell::EmitTarget::all());
  };
  steps.start_typing_report = [&app] { start_typing_report(app); };
  return steps;
}

}  // namespace app
