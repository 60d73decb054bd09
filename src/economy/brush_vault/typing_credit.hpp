#pragma once
// Typed keys credited toward brush packs in the vault.
#include <cstdint>

#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_opening.hpp"

namespace brush_vault {

// Credits `keys` typing keys for `day` under the vault lock; true when the
// vault was saved. A vault bound to an account is left alone (false).
// `before_save`, when set, runs under the vault lock just before the save.
base::Result<bool> credit_typing_to_vault(closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day,
                                          const closed_vault::BeforeVaultSave& before_save = {});

}  // namespace brush_vault
