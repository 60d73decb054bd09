#pragma once
// The protected vault's managed record: where its files live, what it reads
// from the machine, and what the process remembers between vault operations.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/guarded.hpp"
#include "base/result.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "economy/closed_vault/vault_records.hpp"

namespace closed_vault {

inline constexpr const char* kVaultDirectoryUnavailable = "vault_directory_unavailable";
inline constexpr const char* kVaultFolder = "Marevo/closed-vault";

struct AccountBinding {
  std::string account_id;
  std::array<std::uint8_t, 32> server_verifying_key{};
};

// Fills the span from the system's cryptographic generator; false when it
// failed (answered as "os_rng_failed").
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;
// The catalog id an ink name stands for (the id itself or an earlier name
// of the ink), or nullptr for no ink; the inks are the brush vault's, handed
// over at start-up.
using InkIdLookup = std::function<const std::string*(std::string_view name)>;
// The machine's identity text (the machine GUID), or the reason it cannot be
// read.
using MachineIdSource = std::function<base::Result<std::string>()>;

// The public half of the signing key pair last derived, by the digest of
// the seed it came from: deriving it costs more than the rest of a key's
// use, and the seed, derived afresh from the key file every operation, says
// whether it still holds. The seed itself is never kept.
struct SigningPublicKey {
  std::array<std::uint8_t, 32> seed_digest{};
  std::array<std::uint8_t, 32> public_key{};
};

// The vault file as this process last wrote it, or last read and checked
// in full: its exact bytes, the public key its signature is checked with
// and, once known, what its text parses to. A load that reads these very
// bytes again, under the same key, has nothing left for the signature
// check or the parse to learn; any other bytes are checked in full.
struct CheckedVaultFile {
  std::filesystem::path path;
  std::string bytes;
  std::array<std::uint8_t, 32> public_key{};
  std::optional<Cache> contents;
};

// What the vault lock guards. Every vault operation holds it for its whole
// load-change-save cycle.
struct VaultSession {
  // The revision last loaded by a state read or written by a save in this
  // process; none at start.
  std::optional<std::uint64_t> last_revision;
  std::optional<SigningPublicKey> signing;
  std::optional<CheckedVaultFile> checked_file;
};

struct ClosedVault {
  // The vault folder, or "vault_directory_unavailable", which every vault
  // operation then answers.
  base::Result<std::filesystem::path> directory;
  // Nothing binds an account in this build: the vault runs offline.
  std::optional<AccountBinding> account;
  // The folder of the per-user key that protects the master key, or the
  // reason it cannot be resolved.
  base::Result<std::filesystem::path> secret_folder;
  MachineIdSource machine_id;
  RandomSource random;
  InkIdLookup ink_id;
  CatalogTexts catalog;
  base::Guarded<VaultSession> session{"closed vault"};
};

// `root` is the local application-data root read at start-up
// (platform::vault_env_root); none leaves the vault without a folder. The
// machine, the generator, the per-user key folder and the catalog texts are
// the real ones.
std::unique_ptr<ClosedVault> make_closed_vault(std::optional<std::filesystem::path> root, InkIdLookup ink_id);

}  // namespace closed_vault
