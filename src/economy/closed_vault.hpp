#pragma once
// The protected vault's managed record: where its files live and what the
// process remembers between vault operations.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/guarded.hpp"
#include "shell/result.hpp"

namespace closed_vault {

inline constexpr const char* kVaultDirectoryUnavailable = "vault_directory_unavailable";
inline constexpr const char* kVaultFolder = "Marevo/closed-vault";

struct AccountBinding {
  std::string account_id;
  std::array<std::uint8_t, 32> server_verifying_key{};
};

// What the vault lock guards. Every vault operation holds it for its whole
// load-change-save cycle.
struct VaultSession {
  std::optional<AccountBinding> account;  // none: offline mode
  std::optional<std::array<std::uint8_t, 32>> device_identity;
  // The revision last loaded or saved in this process; 0 until then (every
  // save writes at least 1).
  std::uint64_t last_saved_revision = 0;
};

struct ClosedVault {
  // The vault folder, or "vault_directory_unavailable", which every vault
  // operation then answers.
  shell::Result<std::filesystem::path> directory;
  shell::Guarded<VaultSession> session{"closed vault"};
};

// `root` is the local application-data root read at start-up
// (platform::vault_env_root); none leaves the vault without a folder.
inline std::unique_ptr<ClosedVault> make_closed_vault(std::optional<std::filesystem::path> root) {
  auto directory = root ? shell::Result<std::filesystem::path>(*root / kVaultFolder)
                        : shell::Result<std::filesystem::path>::failure(kVaultDirectoryUnavailable);
  return std::unique_ptr<ClosedVault>(new ClosedVault{std::move(directory)});
}

}  // namespace closed_vault
