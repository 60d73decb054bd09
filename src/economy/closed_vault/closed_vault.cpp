/*
 * Builds the vault record from the real machine sources. A missing root still gives a vault, whose
 * directory holds the failure for later operations to answer.
 */
#include "economy/closed_vault/closed_vault.hpp"

#include <utility>

#include "platform/local_secret.hpp"
#include "platform/machine_id.hpp"
#include "platform/random_bytes.hpp"

namespace closed_vault {

std::unique_ptr<ClosedVault> make_closed_vault(std::optional<std::filesystem::path> root, InkIdLookup ink_id) {
  auto directory = root ? base::Result<std::filesystem::path>(*root / kVaultFolder)
                        : base::Result<std::filesystem::path>::failure(kVaultDirectoryUnavailable);
  // The designated initialisers must keep the member order of ClosedVault. The session is left out
  // and starts from its default, with nothing remembered.
  return std::unique_ptr<ClosedVault>(new ClosedVault{
      .directory = std::move(directory),
      .account = std::nullopt,
      .secret_folder = platform::default_local_secret_folder(),
      .machine_id = platform::read_machine_id,
      .random = platform::fill_random_bytes,
      .ink_id = std::move(ink_id),
      .catalog = embedded_catalog_texts(),
  });
}

}  // namespace closed_vault
