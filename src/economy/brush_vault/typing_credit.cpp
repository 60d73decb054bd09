/*
 * Credits typed keys to the vault in one open, change and save pass. The credit changes only the
 * opened inventory, so an error from it or from before_save returns before the save is reached.
 */
#include "economy/brush_vault/typing_credit.hpp"

#include "economy/brush_vault/brush_actions.hpp"
#include "economy/closed_vault/vault_opening.hpp"

namespace brush_vault {

base::Result<bool> credit_typing_to_vault(closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day,
                                          const closed_vault::BeforeVaultSave& before_save) {
  using Out = base::Result<bool>;
  if (vault.account) return false;
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return Out::failure(opened.error());
  auto changed = credit_typing_keys(opened->inventory, keys, day);
  if (!changed) return Out::failure(changed.error());
  // The day's keys are used up: nothing to save.
  if (!changed.value()) return false;
  // The hook sees the revision of the inventory as it stands after the credit, and its refusal
  // leaves the save undone.
  if (before_save)
    if (auto ready = before_save(opened->inventory.revision); !ready) return Out::failure(ready.error());
  auto saved = closed_vault::save_opened_vault(opened.value());
  if (!saved) return Out::failure(saved.error());
  return true;
}

}  // namespace brush_vault
