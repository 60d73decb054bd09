#pragma once
// The vault file: its keys, its layout, saving and loading with the integrity
// and replay rules. Everything here runs with the vault lock held.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "economy/closed_vault/vault_records.hpp"
#include "platform/files.hpp"

namespace closed_vault {

using Key32 = std::array<std::uint8_t, 32>;

// The keys of one load-change-save cycle: what the load read from the
// machine and the key file, the save of the same cycle uses again. The
// user or the cat program may replace the key files at any time, so the
// save reads the key file's few bytes again and uses the master key again
// only while they are the bytes it was unsealed from and the user key is
// the file it was unsealed with; else it reads both afresh. Wiped when it
// goes.
struct VaultSubkeys {
  Key32 mac{};
  Key32 stream{};
  Key32 signing{};
};

struct OperationKeys {
  std::optional<Key32> identity;
  std::optional<Key32> master;
  // Derived from `master` once, for the load and the save.
  std::optional<VaultSubkeys> subkeys;
  // The sealed master key as read, and the user key file that unsealed it.
  std::string key_file;
  platform::FileIdentity user_key_file;
  ~OperationKeys();
};

inline constexpr const char* kTampered = "Tampered";
inline constexpr std::size_t kMaxVaultFileBytes = 524288;
inline constexpr std::size_t kMaxVaultJsonBytes = 524172;

// The current mode's file: "offline.vault", or the bound account's cloud
// file; "vault_directory_unavailable" when the vault has no folder.
base::Result<std::filesystem::path> vault_file_path(const ClosedVault& vault);

// SHA-256 of the identity label and the machine id text, or
// "machine_identity_unavailable".
base::Result<Key32> machine_device_id(const ClosedVault& vault);

// None when there is no key file; "Tampered" when it cannot be unprotected;
// "vault_directory_unavailable" behind a link that leads nowhere.
base::Result<std::optional<Key32>> read_vault_master_key(const ClosedVault& vault, const std::filesystem::path& folder,
                                                         const Key32& identity);

enum class Subkey { mac, stream, signing };
Key32 derive_vault_subkey(const Key32& master, Subkey which, const Key32& identity);

// XORs `data` with the keystream of (stream key, nonce); twice restores it.
void apply_vault_keystream(std::span<std::uint8_t> data, const Key32& stream_key,
                           std::span<const std::uint8_t, 16> nonce);

// Raises the inventory's revision, writes the file (and the key file first
// when there is none) and answers the view of what was written. `keys` are
// the cycle's, filled by its load.
base::Result<VaultStateView> save_closed_vault(const ClosedVault& vault, VaultSession& session,
                                               const std::filesystem::path& path, const SpeciesCatalog& catalog,
                                               const std::optional<Snapshot>& snapshot,
                                               std::optional<LocalInventory> inventory, OperationKeys& keys);
base::Result<VaultStateView> save_closed_vault(const ClosedVault& vault, VaultSession& session,
                                               const std::filesystem::path& path, const SpeciesCatalog& catalog,
                                               const std::optional<Snapshot>& snapshot,
                                               std::optional<LocalInventory> inventory);

// The verified, normalised contents (both members absent when there is no
// file yet), or "Tampered" / the system's error text; a vault or key file
// behind a link that leads nowhere is "vault_directory_unavailable".
// `keys` receives what the load read, for the save of the same cycle.
base::Result<Cache> load_closed_vault(const ClosedVault& vault, VaultSession& session,
                                      const std::filesystem::path& path, const SpeciesCatalog& catalog,
                                      OperationKeys& keys);
base::Result<Cache> load_closed_vault(const ClosedVault& vault, VaultSession& session,
                                      const std::filesystem::path& path, const SpeciesCatalog& catalog);

// Deletes the temporary files that saves killed mid-write left in the
// vault folder and the per-user key folder (see
// platform::remove_stale_temporary_files).
void remove_stale_vault_temporaries(const ClosedVault& vault);

}  // namespace closed_vault
