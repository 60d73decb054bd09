#include "app/writer_steps.hpp"

#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "cloud/typing_report.hpp"
#include "economy/brush_vault/typing_credit.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "platform/clock.hpp"

namespace app {

void start_typing_report(shell::App& app) { (void)cloud::start_typing_report(app.state<cloud::CloudBridge>()); }

bool cat_app_live_now(std::uint64_t now_ms) {
  auto folder = catlink::sync_dir();
  return folder && catlink::cat_app_live(*folder, now_ms);
}

void pay_typing_copper(std::uint64_t copper, std::uint64_t now_ms) {
  if (auto folder = catlink::sync_dir()) (void)catlink::credit_typing_copper(*folder, copper, now_ms);
}

typing_counter::WriterSteps program_writer_steps(shell::App& app) {
  closed_vault::ClosedVault& vault = app.state<closed_vault::ClosedVault>();
  typing_counter::WriterSteps steps;
  steps.unix_ms = platform::unix_time_ms;
  steps.cat_live = cat_app_live_now;
  steps.pay_wallet = pay_typing_copper;
  steps.utc_day = [] { return closed_vault::utc_day(); };
  steps.credit_vault = [&vault](std::uint64_t keys, std::uint64_t day) {
    return brush_vault::credit_typing_to_vault(vault, keys, day);
  };
  steps.announce_vault_saved = [&app] {
    (void)app.emit("vault-progress-changed", base::Json(nullptr), shell::EmitTarget::all());
  };
  steps.start_typing_report = [&app] { start_typing_report(app); };
  return steps;
}

}  // namespace app
