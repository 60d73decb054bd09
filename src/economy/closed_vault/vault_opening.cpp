/*
 * Brackets one vault change: the first function gathers lock, catalog, path, contents and keys
 * into one object, and the second writes the changed inventory back with them.
 */
#include "economy/closed_vault/vault_opening.hpp"

#include <utility>

#include "economy/closed_vault/inventory.hpp"
#include "economy/closed_vault/vault_file.hpp"

namespace closed_vault {

base::Result<OpenedVault> open_closed_vault(ClosedVault& vault) {
  using Answer = base::Result<OpenedVault>;
  // Taken before the load and handed out in the result, so no other holder of the lock can save
  // between this load and its save.
  auto session = vault.session.lock();
  auto catalog = check_catalog_seal(vault.catalog);
  if (!catalog) return Answer::failure(catalog.error());
  auto path = vault_file_path(vault);
  if (!path) return Answer::failure(path.error());
  OperationKeys keys;
  auto cache = load_closed_vault(vault, *session, path.value(), catalog.value(), keys);
  if (!cache) return Answer::failure(cache.error());
  // Made while `cache` still holds its contents; the return below moves them out.
  LocalInventory inventory = default_local_inventory(cache.value());
  return OpenedVault{
      .vault = vault,
      .session = std::move(session),
      .catalog = std::move(catalog.value()),
      .path = std::move(path.value()),
      .cache = std::move(cache.value()),
      .inventory = std::move(inventory),
      .keys = std::move(keys),
  };
}

base::Result<VaultStateView> save_opened_vault(OpenedVault& opened) {
  // The inventory is left moved-from, so a further change needs a fresh open.
  return save_closed_vault(opened.vault, *opened.session, opened.path, opened.catalog, opened.cache.snapshot,
                           std::move(opened.inventory), opened.keys);
}

}  // namespace closed_vault
