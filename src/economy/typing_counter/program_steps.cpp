/*
 * Binds the writer's steps to the real clock, sync folder, wallet, vault and pages. The sync
 * folder is looked up on each call, so a change of folder takes effect without rebuilding the
 * steps. The writer only sees success, failure or the saved flag.
 */
#include "economy/typing_counter/program_steps.hpp"

#include <utility>

#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "economy/brush_vault/brush_actions.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "economy/closed_vault/vault_opening.hpp"
#include "platform/clock.hpp"

namespace typing_counter {

// Opens, credits, then saves, stopping at the first error, which makes the writer keep its keys
// and retry. False is no error: the writer clears its carry and announces nothing.
base::Result<bool> credit_typing_to_vault(closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day) {
  using Out = base::Result<bool>;
  if (vault.account) return false;
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return Out::failure(opened.error());
  auto changed = brush_vault::credit_typing_keys(opened->inventory, keys, day);
  if (!changed) return Out::failure(changed.error());
  // The day's keys are used up: nothing to save.
  if (!changed.value()) return false;
  auto saved = closed_vault::save_opened_vault(opened.value());
  if (!saved) return Out::failure(saved.error());
  return true;
}

void start_typing_report(shell::App&) {}

WriterSteps program_writer_steps(shell::App& app) {
  // The steps capture this vault and the app by reference, so both must outlive the writer thread.
  closed_vault::ClosedVault& vault = app.state<closed_vault::ClosedVault>();
  WriterSteps steps;
  steps.unix_ms = platform::unix_time_ms;
  steps.cat_live = [](std::uint64_t now_ms) {
    auto folder = catlink::sync_dir();
    return folder && catlink::cat_app_live(*folder, now_ms);
  };
  steps.pay_wallet = [](std::uint64_t copper, std::uint64_t now_ms) {
    // Without a folder no copper is paid, and a failed payment is dropped, not retried.
    if (auto folder = catlink::sync_dir()) (void)catlink::credit_typing_copper(*folder, copper, now_ms);
  };
  steps.utc_day = [] { return closed_vault::utc_day(); };
  steps.credit_vault = [&vault](std::uint64_t keys, std::uint64_t day) {
    return credit_typing_to_vault(vault, keys, day);
  };
  steps.announce_vault_saved = [&app] {
    (void)app.emit("vault-progress-changed", base::Json(nullptr), shell::EmitTarget::all());
  };
  steps.start_typing_report = [&app] { start_typing_report(app); };
  return steps;
}

}  // namespace typing_counter
