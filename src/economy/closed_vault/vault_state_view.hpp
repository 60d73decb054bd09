#pragma once
// The view of the vault the pages receive, and the command body that reads it.
#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "economy/closed_vault/vault_records.hpp"

namespace closed_vault {

// Offline: from the inventory (or the default one); cloud: from the snapshot.
base::Result<VaultStateView> build_vault_state_view(const SpeciesCatalog& catalog, const Cache& cache);

// The body of `vault_get_state`.
base::Result<VaultStateView> read_vault_state(ClosedVault& vault);

}  // namespace closed_vault
