#include "economy/closed_vault/vault_file.hpp"

#include <sodium.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "base/ed25519.hpp"
#include "base/hex.hpp"
#include "base/hmac_sha256.hpp"
#include "base/sha256.hpp"
#include "economy/closed_vault/inventory.hpp"
#include "economy/closed_vault/vault_crypto.hpp"
#include "economy/closed_vault/vault_state_view.hpp"
#include "platform/files.hpp"
#include "platform/local_secret.hpp"

namespace closed_vault {

namespace {

namespace fs = std::filesystem;

// Authenticity constants, fixed for the product: changing any of them makes
// every existing vault unreadable.
constexpr std::string_view kDeviceIdentityLabel = "Marevo closed vault device identity v01";
constexpr std::string_view kSubkeyPrefix = "marevo-vault-key/1";
constexpr std::string_view kMacLabel = "mac";
constexpr std::string_view kStreamLabel = "stream";
constexpr std::string_view kSigningLabel = "signature";
// First line of the text the server signs; the server holds the same.
constexpr std::string_view kSnapshotTextHeader = "marevo-snapshot-v1.0";
static_assert(kDeviceIdentityLabel.size() == 39);
static_assert(kSubkeyPrefix.size() == 18);
static_assert(kMacLabel.size() == 3 && kStreamLabel.size() == 6 && kSigningLabel.size() == 9);
static_assert(kSnapshotTextHeader.size() == 20);

constexpr std::string_view kMagic = "MRV1";
constexpr std::size_t kNonceBytes = 16;
constexpr std::size_t kHeaderBytes = 4 + kNonceBytes;
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kTagBytes = 32;
constexpr std::size_t kMinVaultFileBytes = kHeaderBytes + kSignatureBytes + 1 + kTagBytes;
static_assert(kMinVaultFileBytes == 117);
static_assert(kHeaderBytes + kSignatureBytes + kMaxVaultJsonBytes + kTagBytes == kMaxVaultFileBytes);
constexpr std::size_t kMaxKeyFileBytes = 4096;

constexpr const char* kKeyFileName = "key";
constexpr const char* kOfflineFileName = "offline.vault";
constexpr const char* kMachineIdentityUnavailable = "machine_identity_unavailable";
constexpr const char* kRevisionLimit = "revision_limit";
constexpr const char* kVaultTooLarge = "vault_too_large";
constexpr const char* kRngFailed = "os_rng_failed";

constexpr std::uint64_t kMaxUsedKeys = 5000;
constexpr std::uint64_t kMaxProgress = 4999;
constexpr std::size_t kMaxSnapshotFish = 1024;
constexpr std::uint64_t kSnapshotIntegerLimit = std::uint64_t{1} << 53;

using Nonce = std::array<std::uint8_t, kNonceBytes>;

std::span<std::uint8_t> writable(std::string& bytes) {
  return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

template <class T>
base::Result<T> tampered() {
  return base::Result<T>::failure(kTampered);
}

bool is_lower_hex_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void append_line(std::string& text, std::string_view line) {
  text.append(line);
  text.push_back('\n');
}

// In the order the server's snapshots are checked; every failure is the same
// "Tampered", so the pages learn nothing about which check refused.
base::Status check_snapshot(const ClosedVault& vault, const VaultSession& session, const SpeciesCatalog& catalog,
                            const Cache& cache) {
  const auto fail = base::Status::failure(kTampered);
  const AccountBinding& account = *vault.account;
  if (!cache.snapshot || cache.snapshot->account_id != account.account_id) return fail;
  const Snapshot& s = *cache.snapshot;
  if (!is_valid_identifier(s.account_id) || !is_valid_identifier(s.tank_id)) return fail;
  if (!is_lower_hex_digest(s.manifest_hash)) return fail;
  if (s.fish.size() > kMaxSnapshotFish) return fail;
  for (const std::uint64_t n : {s.revision, s.issued_at, s.coins, s.free_packs}) {
    if (n >= kSnapshotIntegerLimit) return fail;
  }
  if (s.typing_progress > kMaxProgress) return fail;

  // What the server signs: the header line, the scalar members one a line,
  // one line per fish, and an empty line.
  std::string text;
  append_line(text, kSnapshotTextHeader);
  append_line(text, s.account_id);
  append_line(text, std::to_string(s.revision));
  append_line(text, std::to_string(s.issued_at));
  append_line(text, s.manifest_hash);
  append_line(text, s.tank_id);
  append_line(text, std::to_string(s.coins));
  append_line(text, std::to_string(s.free_packs));
  append_line(text, std::to_string(s.typing_progress));
  std::set<std::string_view> ids;
  for (const Fish& f : s.fish) {
    if (!ids.insert(f.id).second) return fail;
    if (!is_valid_identifier(f.id) || !is_valid_identifier(f.species_id) || !is_valid_identifier(f.variant_id))
      return fail;
    append_line(text, f.id + " " + f.species_id + " " + f.variant_id);
  }
  text.push_back('\n');

  auto signature = decode_signature_base64(s.signature);
  if (!signature) return fail;
  if (!base::ed25519_verify(account.server_verifying_key, *signature, base::as_bytes(text))) return fail;
  if (session.last_revision && *session.last_revision > s.revision) return fail;
  if (s.manifest_hash != catalog_seal_digest()) return fail;
  if (!catalog_has_entry(catalog, "tank", s.tank_id)) return fail;
  for (const Fish& f : s.fish) {
    if (!catalog_has_entry(catalog, "species", f.species_id) || !catalog_has_entry(catalog, "variant", f.variant_id))
      return fail;
  }
  if (cache.offline) return fail;
  return base::Status::success();
}

base::Status check_offline(const VaultSession& session, const Cache& cache) {
  const auto fail = base::Status::failure(kTampered);
  if (cache.snapshot || !cache.offline) return fail;
  const LocalInventory& inventory = *cache.offline;
  // An older copy put back while this process runs.
  if (session.last_revision && *session.last_revision > inventory.revision) return fail;
  if (inventory.used_keys > kMaxUsedKeys || inventory.progress > kMaxProgress) return fail;
  return base::Status::success();
}

// A vault or key file: none when there is none. A longer file is
// "Tampered". Links are followed, as the vault may live on another volume;
// a file behind a link that leads nowhere (its volume not mounted yet) is
// unavailable, never missing, so no fresh vault replaces it.
base::Result<std::optional<std::string>> read_vault_bytes(const fs::path& path, std::size_t limit) {
  int error_number = 0;
  auto read = platform::read_file_limited(path, limit, {.error_number = &error_number});
  if (read) return read;
  if (error_number == EFBIG) return base::Result<std::optional<std::string>>::failure(kTampered);
  if (error_number == ENOENT) return base::Result<std::optional<std::string>>::failure(kVaultDirectoryUnavailable);
  return read;
}

// The master key unsealed from the key file's bytes.
base::Result<Key32> unseal_master_key(const ClosedVault& vault, std::string_view sealed, const Key32& identity) {
  using Answer = base::Result<Key32>;
  if (!vault.secret_folder) return Answer::failure(kTampered);
  auto master = platform::protect_local_secret(vault.secret_folder.value(), sealed, identity,
                                               platform::SecretDirection::unprotect);
  // "Tampered", or the I/O error of a user key that cannot be read.
  if (!master) return Answer::failure(master.error());
  if (master->size() != sizeof(Key32)) return Answer::failure(kTampered);
  Key32 key{};
  std::memcpy(key.data(), master->data(), key.size());
  sodium_memzero(master->data(), master->size());
  return key;
}

std::optional<platform::FileIdentity> user_key_file(const ClosedVault& vault) {
  if (!vault.secret_folder) return std::nullopt;
  auto found = platform::file_identity(vault.secret_folder.value() / platform::kUserKeyFileName, false);
  return found ? found.value() : std::nullopt;
}

// The device identity, asked of the machine once a cycle.
base::Result<Key32> cycle_identity(const ClosedVault& vault, OperationKeys& keys) {
  if (!keys.identity) {
    auto identity = machine_device_id(vault);
    if (!identity) return identity;
    keys.identity = identity.value();
  }
  return *keys.identity;
}

// The master key, unsealed once a cycle: what the load unsealed serves the
// save while the key file holds the same bytes and the user key is the
// same file.
base::Result<std::optional<Key32>> cycle_master_key(const ClosedVault& vault, const fs::path& folder,
                                                    const Key32& identity, OperationKeys& keys) {
  using Answer = base::Result<std::optional<Key32>>;
  auto stored = read_vault_bytes(folder / kKeyFileName, kMaxKeyFileBytes);
  if (!stored) return Answer::failure(stored.error());
  if (!stored->has_value()) return std::optional<Key32>();
  const std::string& sealed = **stored;
  // Looked at before the user key is read: one replaced after this is
  // another file at the next look.
  const auto user_key = user_key_file(vault);
  if (keys.master && sealed == keys.key_file && user_key == keys.user_key_file) return keys.master;
  keys.master.reset();
  keys.subkeys.reset();
  auto master = unseal_master_key(vault, sealed, identity);
  if (!master) return Answer::failure(master.error());
  if (user_key) {
    keys.master = master.value();
    keys.key_file = sealed;
    keys.user_key_file = *user_key;
  }
  return std::optional<Key32>(master.value());
}

// The three subkeys of `master`: derived once a cycle while the master key
// is the one the cycle unsealed first, afresh for any other.
VaultSubkeys cycle_subkeys(const Key32& master, const Key32& identity, OperationKeys& keys) {
  const bool cycle_master = keys.master && base::equal_constant_time(*keys.master, master);
  if (cycle_master && keys.subkeys) return *keys.subkeys;
  VaultSubkeys derived{derive_vault_subkey(master, Subkey::mac, identity),
                       derive_vault_subkey(master, Subkey::stream, identity),
                       derive_vault_subkey(master, Subkey::signing, identity)};
  if (cycle_master) keys.subkeys = derived;
  return derived;
}

void wipe(VaultSubkeys& subkeys) { sodium_memzero(&subkeys, sizeof subkeys); }

// The signing key pair of `seed`: its public half is derived once per seed
// and kept in the session; the secret half is the seed and that half, so
// nothing secret outlives the cycle. Wipe the answer's secret key after use.
base::Ed25519KeyPair signing_key_pair(VaultSession& session, const Key32& seed) {
  const base::Bytes32 digest = base::sha256(seed);
  if (!session.signing || !base::equal_constant_time(session.signing->seed_digest, digest)) {
    base::Ed25519KeyPair derived = base::ed25519_from_seed(seed);
    sodium_memzero(derived.secret_key.data(), derived.secret_key.size());
    session.signing = SigningPublicKey{digest, derived.public_key};
  }
  base::Ed25519KeyPair pair;
  pair.public_key = session.signing->public_key;
  std::memcpy(pair.secret_key.data(), seed.data(), seed.size());
  std::memcpy(pair.secret_key.data() + seed.size(), pair.public_key.data(), pair.public_key.size());
  return pair;
}

// What the text written for `cache` parses back to: the same, less the
// amounts JSON has no form for, which the writer leaves out.
Cache as_written(Cache cache) {
  if (cache.offline) {
    for (auto* amounts : {&cache.offline->brush_ink, &cache.offline->ink_consumed})
      std::erase_if(*amounts, [](const auto& entry) { return !std::isfinite(entry.second); });
  }
  return cache;
}

// The text of a vault file whose tag holds, its signature checked unless
// `signature_checked`, parsed; the file is then the session's checked one.
// `file` is decrypted in place.
base::Result<Cache> open_vault_body(VaultSession& session, const fs::path& path, std::string& file,
                                    VaultSubkeys& subkeys, const base::Bytes32& public_key, bool signature_checked) {
  std::optional<std::string> as_read;
  if (!signature_checked) as_read = file;
  Nonce nonce{};
  std::memcpy(nonce.data(), file.data() + 4, nonce.size());
  auto body = writable(file).subspan(kHeaderBytes, file.size() - kTagBytes - kHeaderBytes);
  apply_vault_keystream(body, subkeys.stream, nonce);
  wipe(subkeys);
  const std::string_view json(file.data() + kHeaderBytes + kSignatureBytes, body.size() - kSignatureBytes);
  if (!signature_checked) {
    if (!base::ed25519_verify_derived(public_key, std::span<const std::uint8_t, 64>(body.first(kSignatureBytes)),
                                      base::as_bytes(json)))
      return tampered<Cache>();
    session.checked_file = CheckedVaultFile{path, std::move(*as_read), public_key, std::nullopt};
  }
  auto parsed = parse_cache_json(json);
  if (!parsed) return tampered<Cache>();
  session.checked_file->contents = parsed.value();
  return std::move(parsed.value());
}

}  // namespace

OperationKeys::~OperationKeys() {
  if (identity) sodium_memzero(identity->data(), identity->size());
  if (master) sodium_memzero(master->data(), master->size());
  if (subkeys) wipe(*subkeys);
  sodium_memzero(key_file.data(), key_file.size());
}

base::Result<fs::path> vault_file_path(const ClosedVault& vault) {
  if (!vault.directory) return vault.directory;
  if (!vault.account) return vault.directory.value() / kOfflineFileName;
  // The account id becomes part of a file name: only an identifier may,
  // and no other could pass the snapshot checks anyway.
  if (!is_valid_identifier(vault.account->account_id)) return base::Result<fs::path>::failure(kTampered);
  return vault.directory.value() / ("cloud-" + vault.account->account_id + "-" +
                                    base::hex_lower_32(vault.account->server_verifying_key) + ".vault");
}

base::Result<Key32> machine_device_id(const ClosedVault& vault) {
  auto machine = vault.machine_id ? vault.machine_id() : base::Result<std::string>::failure("no machine id source");
  if (!machine || machine->size() < 3) return base::Result<Key32>::failure(kMachineIdentityUnavailable);
  std::string message(kDeviceIdentityLabel);
  message.push_back('\0');
  message += machine.value();
  return base::sha256(base::as_bytes(message));
}

base::Result<std::optional<Key32>> read_vault_master_key(const ClosedVault& vault, const fs::path& folder,
                                                         const Key32& identity) {
  OperationKeys keys;
  return cycle_master_key(vault, folder, identity, keys);
}

Key32 derive_vault_subkey(const Key32& master, Subkey which, const Key32& identity) {
  const std::string_view label = which == Subkey::mac      ? kMacLabel
                                 : which == Subkey::stream ? kStreamLabel
                                                           : kSigningLabel;
  std::string message;
  message.reserve(kSubkeyPrefix.size() + label.size() + identity.size());
  message.append(kSubkeyPrefix).append(label);
  message.append(reinterpret_cast<const char*>(identity.data()), identity.size());
  return base::hmac_sha256(master, base::as_bytes(message));
}

void apply_vault_keystream(std::span<std::uint8_t> data, const Key32& stream_key,
                           std::span<const std::uint8_t, 16> nonce) {
  std::array<std::uint8_t, 32 + 16 + 8> input{};
  std::memcpy(input.data(), stream_key.data(), 32);
  std::memcpy(input.data() + 32, nonce.data(), 16);
  for (std::size_t offset = 0, block = 0; offset < data.size(); offset += 32, ++block) {
    for (int b = 0; b < 8; ++b) input[48 + b] = static_cast<std::uint8_t>(std::uint64_t{block} >> (56 - 8 * b));
    const base::Bytes32 stream = base::sha256(input);
    const std::size_t n = std::min<std::size_t>(32, data.size() - offset);
    for (std::size_t k = 0; k < n; ++k) data[offset + k] ^= stream[k];
  }
  sodium_memzero(input.data(), input.size());
}

base::Result<VaultStateView> save_closed_vault(const ClosedVault& vault, VaultSession& session, const fs::path& path,
                                               const SpeciesCatalog& catalog, const std::optional<Snapshot>& snapshot,
                                               std::optional<LocalInventory> inventory, OperationKeys& keys) {
  using Answer = base::Result<VaultStateView>;
  // The revision this file carries: the raised inventory's, or the
  // snapshot's when only a snapshot is kept.
  std::optional<std::uint64_t> revision = snapshot ? std::optional<std::uint64_t>(snapshot->revision) : std::nullopt;
  if (inventory) {
    if (inventory->revision == std::numeric_limits<std::uint64_t>::max()) return Answer::failure(kRevisionLimit);
    revision = ++inventory->revision;
  }
  Cache cache{snapshot, std::move(inventory)};
  auto view = build_vault_state_view(catalog, cache);
  if (!view) return view;

  auto identity = cycle_identity(vault, keys);
  if (!identity) return Answer::failure(identity.error());
  const fs::path folder = path.parent_path();
  auto stored_master = cycle_master_key(vault, folder, identity.value(), keys);
  if (!stored_master) return Answer::failure(stored_master.error());
  Key32 master{};
  if (stored_master->has_value()) {
    master = **stored_master;
  } else {
    // The key file goes first: a vault file is never written without it.
    if (!vault.random || !vault.random(master)) return Answer::failure(kRngFailed);
    if (!vault.secret_folder) return Answer::failure(platform::kProtectionFailed);
    auto sealed = platform::protect_local_secret(vault.secret_folder.value(),
                                                 std::string_view(reinterpret_cast<const char*>(master.data()), 32),
                                                 identity.value(), platform::SecretDirection::protect);
    if (!sealed) return Answer::failure(sealed.error());
    if (auto written = platform::write_file_atomically(folder / kKeyFileName, sealed.value(),
                                                       platform::LinkPolicy::follow_to_own_file);
        !written)
      return Answer::failure(written.error());
  }

  Nonce nonce{};
  if (!vault.random || !vault.random(nonce)) return Answer::failure(kRngFailed);
  const std::string json = write_cache_json(cache);
  if (json.size() > kMaxVaultJsonBytes) return Answer::failure(kVaultTooLarge);

  VaultSubkeys subkeys = cycle_subkeys(master, identity.value(), keys);
  sodium_memzero(master.data(), master.size());
  base::Ed25519KeyPair signer = signing_key_pair(session, subkeys.signing);
  const base::Bytes64 signature = base::ed25519_sign(signer, base::as_bytes(json));
  sodium_memzero(signer.secret_key.data(), signer.secret_key.size());

  std::string file;
  file.reserve(kHeaderBytes + kSignatureBytes + json.size() + kTagBytes);
  file.append(kMagic);
  file.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  file.append(json);
  apply_vault_keystream(writable(file).subspan(kHeaderBytes), subkeys.stream, nonce);
  const base::Bytes32 tag = base::hmac_sha256(subkeys.mac, base::as_bytes(file));
  wipe(subkeys);
  file.append(reinterpret_cast<const char*>(tag.data()), tag.size());

  // Whatever stands there once the write fails, it is checked in full.
  session.checked_file.reset();
  if (auto written = platform::write_file_atomically(path, file, platform::LinkPolicy::follow_to_own_file); !written)
    return Answer::failure(written.error());
  if (revision) session.last_revision = revision;
  session.checked_file = CheckedVaultFile{path, std::move(file), signer.public_key, as_written(std::move(cache))};
  return view;
}

base::Result<VaultStateView> save_closed_vault(const ClosedVault& vault, VaultSession& session, const fs::path& path,
                                               const SpeciesCatalog& catalog, const std::optional<Snapshot>& snapshot,
                                               std::optional<LocalInventory> inventory) {
  OperationKeys keys;
  return save_closed_vault(vault, session, path, catalog, snapshot, std::move(inventory), keys);
}

void remove_stale_vault_temporaries(const ClosedVault& vault) {
  if (vault.directory) {
    const std::string_view targets[] = {kOfflineFileName, kKeyFileName};
    platform::remove_stale_temporary_files(vault.directory.value(), targets);
  }
  if (vault.secret_folder) {
    const std::string_view targets[] = {platform::kUserKeyFileName};
    platform::remove_stale_temporary_files(vault.secret_folder.value(), targets);
  }
}

base::Result<Cache> load_closed_vault(const ClosedVault& vault, VaultSession& session, const fs::path& path,
                                      const SpeciesCatalog& catalog, OperationKeys& keys) {
  using Answer = base::Result<Cache>;
  auto read = read_vault_bytes(path, kMaxVaultFileBytes);
  if (!read) return Answer::failure(read.error());
  if (!read->has_value()) {
    // The file went away after this process saw it.
    if (session.last_revision) return tampered<Cache>();
    return Cache{};
  }
  std::string& file = **read;

  auto identity = cycle_identity(vault, keys);
  if (!identity) return Answer::failure(identity.error());
  auto stored_master = cycle_master_key(vault, path.parent_path(), identity.value(), keys);
  if (!stored_master) return Answer::failure(stored_master.error());
  if (!stored_master->has_value()) return tampered<Cache>();
  Key32 master = **stored_master;
  VaultSubkeys subkeys = cycle_subkeys(master, identity.value(), keys);
  sodium_memzero(master.data(), master.size());
  base::Ed25519KeyPair signer = signing_key_pair(session, subkeys.signing);
  sodium_memzero(signer.secret_key.data(), signer.secret_key.size());

  if (file.size() < kMinVaultFileBytes || std::string_view(file).substr(0, kMagic.size()) != kMagic) {
    wipe(subkeys);
    return tampered<Cache>();
  }
  const std::size_t body_end = file.size() - kTagBytes;
  const base::Bytes32 tag = base::hmac_sha256(subkeys.mac, base::as_bytes(std::string_view(file).substr(0, body_end)));
  if (!base::equal_constant_time(tag, std::span<const std::uint8_t, 32>(writable(file).subspan(body_end, kTagBytes)))) {
    wipe(subkeys);
    return tampered<Cache>();
  }
  // The very bytes this process wrote or checked last, signed for this
  // same key: their signature holds as it did then, and they hold the same
  // text.
  CheckedVaultFile* checked = session.checked_file ? &*session.checked_file : nullptr;
  const bool checked_before = checked && checked->path == path && checked->bytes == file &&
                              base::equal_constant_time(checked->public_key, signer.public_key);
  Cache cache;
  if (checked_before && checked->contents) {
    wipe(subkeys);
    cache = *checked->contents;
  } else {
    auto opened = open_vault_body(session, path, file, subkeys, signer.public_key, checked_before);
    if (!opened) return opened;
    cache = std::move(opened.value());
  }
  if (cache.offline) normalize_inventory(*cache.offline, vault.ink_id);

  const base::Status mode =
      vault.account ? check_snapshot(vault, session, catalog, cache) : check_offline(session, cache);
  if (!mode) return Answer::failure(mode.error());
  return cache;
}

base::Result<Cache> load_closed_vault(const ClosedVault& vault, VaultSession& session, const fs::path& path,
                                      const SpeciesCatalog& catalog) {
  OperationKeys keys;
  return load_closed_vault(vault, session, path, catalog, keys);
}

}  // namespace closed_vault
