/*
 * Records the end of the introduction in two stages: the vault flag first, then the optional
 * autostart choice. An error from the first stage ends the call before any preference is touched.
 */
#include "studio/onboarding.hpp"

#include "commands/caller_checks.hpp"
#include "desktop/autostart.hpp"
#include "desktop/tank_commands.hpp"
#include "economy/closed_vault/vault_opening.hpp"

namespace studio {

// Success also covers a flag that was set before, so a replayed introduction goes on to the
// autostart stage in finish_onboarding.
base::Status mark_onboarding_done(closed_vault::ClosedVault& vault) {
  if (vault.account) return base::Status::failure(kOnboardingUnavailableForCloud);
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return base::Status::failure(opened.error());
  // A replayed introduction finished again changes nothing.
  if (opened->inventory.onboarding_done) return base::Status::success();
  // This changes the opened copy of the data; the save below has to succeed before the caller
  // hears of success.
  opened->inventory.onboarding_done = true;
  auto saved = closed_vault::save_opened_vault(opened.value());
  if (!saved) return base::Status::failure(saved.error());
  return base::Status::success();
}

base::Status finish_onboarding(shell::App& app, std::string_view caller, std::optional<bool> autostart) {
  if (base::Status studio = commands::require_studio(caller); !studio) return studio;
  if (base::Status marked = mark_onboarding_done(app.state<closed_vault::ClosedVault>()); !marked) return marked;
  // The offer in the introduction never overrides a choice made elsewhere.
  if (!autostart || desktop::load_autostart_pref(app) != desktop::kAutostartUnchosen) return base::Status::success();
  // Reached only with a given value and no earlier choice, so an explicit false is stored too and
  // counts as chosen.
  desktop::save_autostart_pref(app, *autostart);
  desktop::sync_autostart_registry(*autostart);
  (void)desktop::refresh_tray_and_emit(app);
  return base::Status::success();
}

}  // namespace studio
