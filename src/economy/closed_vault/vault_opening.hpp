#pragma once
// The first half of every vault operation's load-change-save cycle, and its
// save: the vault lock taken, the catalog's seal checked, the file loaded and
// the inventory to change made from it.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/guarded.hpp"
#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "economy/closed_vault/vault_file.hpp"
#include "economy/closed_vault/vault_records.hpp"

namespace closed_vault {

// Holds the vault lock for as long as it lives.
struct OpenedVault {
  ClosedVault& vault;
  base::Guarded<VaultSession>::Lock session;
  SpeciesCatalog catalog;
  std::filesystem::path path;
  Cache cache;
  // The stored inventory, or the default one: what a change works on.
  LocalInventory inventory;
  // What the load read of the keys, for the save.
  OperationKeys keys;
};

// Under the lock: the seal's, the path's or the load's failure, in that order.
base::Result<OpenedVault> open_closed_vault(ClosedVault& vault);

// A caller's step run under the vault lock just before a save, given the
// revision the save replaces (0 for a vault never saved): what pays for the
// change notes it there. Its failure is the operation's, and nothing is
// saved.
using BeforeVaultSave = std::function<base::Status(std::uint64_t replaced_revision)>;

// Saves `opened.inventory` (moved out) beside the loaded snapshot and answers
// the view of what was written.
base::Result<VaultStateView> save_opened_vault(OpenedVault& opened);

}  // namespace closed_vault
