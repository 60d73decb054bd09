/*
 * Answers the pages' vault commands and marks the starter grant. The handlers that do work take
 * the one vault held in the application state, run a single vault operation on it and turn the
 * result into JSON; a failure is passed on with the operation's own error. The daily claim goes
 * through the same apply_vault_operation as the brush actions. grant_starter stands outside the
 * registry and opens and saves the vault itself.
 */
#include "economy/brush_vault/vault_commands.hpp"

#include <optional>
#include <string>

#include "economy/brush_vault/brush_actions.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_opening.hpp"
#include "economy/closed_vault/vault_records.hpp"
#include "economy/closed_vault/vault_state_view.hpp"

namespace brush_vault {
namespace {

using JsonResult = base::Result<base::Json>;

// The catalog-fish packs stay closed in this build.
constexpr const char* kCatalogSealed = "catalog_sealed";

closed_vault::ClosedVault& vault_of(commands::CommandCall& call) { return call.app.state<closed_vault::ClosedVault>(); }

JsonResult get_state(commands::CommandCall& call) {
  auto view = closed_vault::read_vault_state(vault_of(call));
  if (!view) return JsonResult::failure(view.error());
  return closed_vault::vault_state_view_json(view.value());
}

// Refuses whatever pack id was read, without touching the vault.
JsonResult open_pack(commands::CommandCall&, const std::optional<std::string>&) {
  return JsonResult::failure(kCatalogSealed);
}

JsonResult brush_action(commands::CommandCall& call, const std::optional<BrushAction>& action) {
  auto result = apply_vault_operation(vault_of(call), *action);
  if (!result) return JsonResult::failure(result.error());
  return brush_result_json(result.value());
}

JsonResult claim_daily(commands::CommandCall& call) {
  // Takes no arguments from the page: the claim is built here.
  auto result = apply_vault_operation(vault_of(call), ClaimDaily{});
  if (!result) return JsonResult::failure(result.error());
  base::Json out = base::Json::object();
  // The flag travels beside the snapshot, so a page can tell a claim that gave nothing from a
  // failed command.
  out["claimed"] = result->claimed_daily;
  out["snapshot"] = closed_vault::vault_state_view_json(result->snapshot);
  return out;
}

}  // namespace

// Which window may call each of these is the command table's grant alone.
void register_vault_commands(commands::CommandRegistry& registry) {
  registry.add("vault_get_state", get_state);
  registry.add("vault_open_pack",
               commands::read_then_run([](commands::ArgReader& a) { return a.string("packId"); }, open_pack));
  registry.add(
      "vault_brush_action",
      commands::read_then_run(
          [](commands::ArgReader& a) { return a.record<BrushAction>("action", parse_brush_action); }, brush_action));
  registry.add("vault_claim_daily", claim_daily);
}

base::Status grant_starter(closed_vault::ClosedVault& vault) {
  if (vault.account) return base::Status::success();
  // The flag lives in the stored inventory, so the vault has to be opened before it can be tested;
  // an opening error is reported even when the grant was made long ago.
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return base::Status::failure(opened.error());
  // Without this return each call would save the vault again.
  if (opened->inventory.starter_granted) return base::Status::success();
  opened->inventory.starter_granted = true;
  auto saved = closed_vault::save_opened_vault(opened.value());
  if (!saved) return base::Status::failure(saved.error());
  return base::Status::success();
}

}  // namespace brush_vault
