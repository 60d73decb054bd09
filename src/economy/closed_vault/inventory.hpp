#pragma once
// Normalisation of a loaded inventory and the inventory a vault starts from.
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_records.hpp"

namespace closed_vault {

// Starter step from the earlier flag; owned inks, the bag and the
// consumption keyed by the catalog ids `ink_id` gives, entries that name no
// ink dropped.
void normalize_inventory(LocalInventory& inventory, const InkIdLookup& ink_id);

// The stored inventory, or the default one (every member false, 0 or empty).
LocalInventory default_local_inventory(const Cache& cache);

}  // namespace closed_vault
