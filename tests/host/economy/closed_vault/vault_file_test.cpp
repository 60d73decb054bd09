// The vault file: its layout against a reference made independently, its
// integrity and replay rules, the snapshot checks of a bound vault, its
// keystream and the text form of the server signature.
#include "economy/closed_vault/vault_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/ed25519.hpp"
#include "base/hmac_sha256.hpp"
#include "base/sha256.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/vault_crypto.hpp"
#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/source_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace closed_vault;
using base::as_bytes;
using base::base64_encode;
using base::Bytes32;
using base::Bytes64;
using base::ed25519_from_seed;
using base::ed25519_sign;
using base::Ed25519KeyPair;
using base::hmac_sha256;
using base::sha256;
using test_support::read_bytes;
using test_support::temporary_files;
using test_support::write_bytes;

// The inputs of tests/host/support/fixtures/make-golden-vault.mjs.
const char* kGoldenMachineId = "golden-machine-0123456789abcdef";
// Member order and number forms matter: the reference test requires write_cache_json to give back
// exactly these bytes. Revision 7 is the value after the save has raised it.
const char* kGoldenCacheJson =
    R"({"snapshot":null,"offline":{"starter_granted":true,"starter_claimed":false,"onboarding_done":true,)"
    R"("revision":7,"day":20437,"used_keys":1234,"progress":256,"free_packs":2,"coins":90,)"
    R"("fish":[{"id":"f-1","speciesId":"coffee_carp","variantId":"golden"},)"
    R"({"id":"f-2","speciesId":"fortune_koi","variantId":"normal"}],)"
    R"("pity":[1,2,3],"brush_packs":4,"daily_login_day":"2025-12-14","starter_step":1,)"
    R"("brush_pity_t3":5,"brush_pity_t5":6,"brush_pity_t6":7,"brush_pity_t7":8,)"
    R"("unlocked_inks":["t1_pearl_aqua","t2_neon_cyan"],"brush_ink":{"t1_pearl_aqua":12.5,"t2_neon_cyan":0.75},)"
    R"("ink_consumed":{"t1_pearl_aqua":3.25},"brush_bag_migrated":true,"typing_packs_earned":1}})";

LocalInventory small_inventory() {
  LocalInventory i;
  i.day = 20437;
  i.used_keys = 12;
  i.progress = 34;
  i.fish = {{"f1", "coffee_carp", "golden"}};
  i.unlocked_inks = {"t1_pearl_aqua"};
  i.brush_ink = {{"t1_pearl_aqua", 2.5}};
  return i;
}

// Runs saves and loads against scratch folders. The tests pass session_ by hand, apart from the
// session the vault holds itself, so they can read and set last_revision between calls.
class VaultFile : public ::testing::Test {
 protected:
  void SetUp() override {
    vault_ = fresh_vault();
    auto sealed = check_catalog_seal(embedded_catalog_texts());
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    catalog_ = sealed.value();
  }
  // A vault as the program makes it, pointed at this test's folders, with
  // the machine identity and the generator under the test's control.
  std::unique_ptr<ClosedVault> fresh_vault() {
    auto vault = make_closed_vault(root_ / "local", brush_vault::catalog_ink_id);
    vault->secret_folder = root_ / "secret";
    // Reads machine_id_ at each call, so a test can change the identity after the vault is made.
    vault->machine_id = [this] { return base::Result<std::string>(machine_id_); };
    return vault;
  }
  // The program starting again: same folders, nothing remembered.
  void restart() {
    vault_ = fresh_vault();
    session_ = VaultSession{};
  }
  fs::path path() const { return vault_file_path(*vault_).value(); }
  fs::path folder() const { return vault_->directory.value(); }

  base::Result<VaultStateView> save(const LocalInventory& inventory) {
    return save_closed_vault(*vault_, session_, path(), catalog_, std::nullopt, inventory);
  }
  base::Result<Cache> load() { return load_closed_vault(*vault_, session_, path(), catalog_); }
  std::string load_error() {
    auto r = load();
    // A marker instead of an error text, so a comparison with an expected error also reports a
    // load that went through.
    return r ? "<loaded>" : r.error();
  }

  // A correctly sealed file around any JSON text, under the existing key,
  // with nonce 33 33 ...; `edit_signature` changes the signature before the
  // tag is made.
  std::string seal_json(const std::string& json, const std::function<void(Bytes64&)>& edit_signature = {}) {
    const Key32 identity = machine_device_id(*vault_).value();
    // The first value() is the read's result, the second the key itself, so a save must have made
    // the key file before this runs.
    const Key32 master = read_vault_master_key(*vault_, folder(), identity).value().value();
    std::array<std::uint8_t, 16> nonce{};
    nonce.fill(0x33);
    // The signature covers the plain JSON and is made before encryption; the tag is made last,
    // over everything ahead of it. An edited signature therefore still gets a correct tag, and
    // only the signature check can turn it down.
    Bytes64 signature =
        ed25519_sign(ed25519_from_seed(derive_vault_subkey(master, Subkey::signing, identity)), as_bytes(json));
    if (edit_signature) edit_signature(signature);
    std::string file =
        "MRV1" + std::string(nonce.begin(), nonce.end()) + std::string(signature.begin(), signature.end()) + json;
    // The first 20 bytes, 4 of magic and 16 of nonce, stay in the clear; the 64 signature bytes
    // and the JSON after them are encrypted.
    apply_vault_keystream(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(file.data()) + 20, file.size() - 20),
                          derive_vault_subkey(master, Subkey::stream, identity), nonce);
    const Bytes32 tag = hmac_sha256(derive_vault_subkey(master, Subkey::mac, identity), as_bytes(file));
    return file + std::string(tag.begin(), tag.end());
  }

  test_support::ScratchFolder scratch_{"marevo-vault"};
  const fs::path& root_ = scratch_.path();
  std::string machine_id_ = "3d1219c7c4c5404aaa1f6d2a48adfda4";
  std::unique_ptr<ClosedVault> vault_;
  VaultSession session_;
  SpeciesCatalog catalog_;
};

TEST_F(VaultFile, MatchesTheIndependentlyMadeReference) {
  const std::string golden = read_bytes(test_support::source_path("tests/host/support/fixtures/golden.vault"));
  ASSERT_FALSE(golden.empty());
  // The save draws its random bytes from this queue: 32 for the master key, then 16 for the nonce.
  // Ed25519 signatures are deterministic, so with these and the machine id fixed the whole file
  // can be compared byte for byte.
  std::deque<std::uint8_t> random;
  for (int i = 0; i < 32; ++i) random.push_back(static_cast<std::uint8_t>(0xa0 + i));  // master key
  for (int i = 0; i < 16; ++i) random.push_back(static_cast<std::uint8_t>(0x01 + i));  // nonce
  machine_id_ = kGoldenMachineId;
  vault_->random = [&random](std::span<std::uint8_t> out) {
    // Running short counts as a failed generator, so a save that asked for more than 48 bytes
    // would end in an error.
    if (random.size() < out.size()) return false;
    for (auto& b : out) {
      b = random.front();
      random.pop_front();
    }
    return true;
  };

  auto cache = parse_cache_json(kGoldenCacheJson);
  ASSERT_TRUE(cache.ok()) << cache.error();
  EXPECT_EQ(write_cache_json(cache.value()), kGoldenCacheJson);
  LocalInventory inventory = *cache->offline;
  // The save raises the revision by one, so it gets 6 to write the 7 of the reference.
  --inventory.revision;
  auto view = save(inventory);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_TRUE(random.empty());
  EXPECT_EQ(read_bytes(path()), golden);
  EXPECT_EQ(session_.last_revision, std::optional<std::uint64_t>(7));

  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded->offline, *cache->offline);
}

TEST_F(VaultFile, FirstSaveWritesTheKeyThenTheFile) {
  EXPECT_FALSE(fs::exists(folder()));
  auto view = save(small_inventory());
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->typing_progress, 34u);
  EXPECT_EQ(view->manifest_hash, catalog_seal_digest());
  EXPECT_TRUE(fs::exists(folder() / "key"));
  EXPECT_EQ(path(), folder() / "offline.vault");

  LocalInventory expected = small_inventory();
  expected.revision = 1;
  const std::string json = write_cache_json(Cache{std::nullopt, expected});
  const std::string file = read_bytes(path());
  EXPECT_EQ(file.substr(0, 4), "MRV1");
  // Magic and nonce, signature, encrypted JSON, tag: the overhead is 116 bytes.
  EXPECT_EQ(file.size(), 20 + 64 + json.size() + 32);
  EXPECT_EQ(file.find("coffee_carp"), std::string::npos) << "the text is not stored in the clear";
  EXPECT_TRUE(temporary_files(root_).empty());
  EXPECT_EQ(session_.last_revision, std::optional<std::uint64_t>(1));

  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded->offline, expected);
  EXPECT_FALSE(loaded->snapshot.has_value());

  // Each save raises the revision and keeps the key.
  const std::string key = read_bytes(folder() / "key");
  ASSERT_TRUE(save(loaded->offline.value()).ok());
  EXPECT_EQ(load()->offline->revision, 2u);
  EXPECT_EQ(session_.last_revision, std::optional<std::uint64_t>(2));
  EXPECT_EQ(read_bytes(folder() / "key"), key);
}

TEST_F(VaultFile, LoadingNormalisesTheInventory) {
  LocalInventory messy = small_inventory();
  messy.starter_claimed = true;
  // Loading maps nebula to t7_nebula and drops no-such-ink. The glow bottle adds t2_neon_cyan to
  // the unlocked list, while the empty and the negative bottle go without unlocking anything new.
  messy.unlocked_inks = {"nebula", "t1_pearl_aqua", "no-such-ink"};
  messy.brush_ink = {{"glow", 100}, {"pearl", 0}, {"sakura", -1}};
  ASSERT_TRUE(save(messy).ok());
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->offline->starter_step, 2);
  EXPECT_EQ(loaded->offline->unlocked_inks, (std::vector<std::string>{"t1_pearl_aqua", "t2_neon_cyan", "t7_nebula"}));
  EXPECT_EQ(loaded->offline->brush_ink, (std::map<std::string, double>{{"t2_neon_cyan", 100}}));
}

TEST_F(VaultFile, EveryKindOfDamageIsTampered) {
  ASSERT_TRUE(save(small_inventory()).ok());
  const std::string good = read_bytes(path());
  const std::string key = read_bytes(folder() / "key");
  restart();  // no revision seen: only the damage itself may refuse the file
  ASSERT_TRUE(load().ok());

  // One bit of every byte, a different bit each time.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string damaged = good;
    // The bit moves with the position: bit 0 in byte 0, bit 1 in byte 9. That touches magic,
    // nonce, signature, text and tag alike.
    damaged[i] = static_cast<char>(damaged[i] ^ (1 << (i % 8)));
    write_bytes(path(), damaged);
    ASSERT_EQ(load_error(), "Tampered") << "bit flipped in byte " << i;
  }

  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // Lengths sit at the edges: 116 bytes is 20 + 64 + 32 and leaves no text, and 524289 is 512 KiB
  // plus one. A missing key beside an existing vault is damage too, not a first start, as a new
  // key would not open the old file. The last two cases change the identity and the secret folder
  // that reading the vault depends on.
  const Case cases[] = {
      {"one byte cut off", [&] { write_bytes(path(), good.substr(0, good.size() - 1)); }},
      {"cut to 116 bytes", [&] { write_bytes(path(), good.substr(0, 116)); }},
      {"empty file", [&] { write_bytes(path(), ""); }},
      {"over 512 KiB", [&] { write_bytes(path(), good + std::string(524289 - good.size(), '\0')); }},
      {"another magic", [&] { write_bytes(path(), "MRV2" + good.substr(4)); }},
      {"key file missing", [&] { fs::remove(folder() / "key"); }},
      {"key file damaged", [&] { write_bytes(folder() / "key", key.substr(1)); }},
      {"key file too long", [&] { write_bytes(folder() / "key", key + std::string(4097, 'k')); }},
      {"another machine", [&] { machine_id_ = "0000000000000000000000000000ffff"; }},
      {"another user", [&] { vault_->secret_folder = root_ / "other-user"; }},
  };
  for (const Case& c : cases) {
    // Everything a case may change is put back first, so no refusal is left over from the case
    // before.
    write_bytes(path(), good);
    write_bytes(folder() / "key", key);
    machine_id_ = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    vault_->secret_folder = root_ / "secret";
    c.damage();
    EXPECT_EQ(load_error(), "Tampered") << c.what;
  }
}

// A load that reads again the very bytes this process wrote leaves their
// signature as it was checked then; any other bytes, even with a good tag
// and only the signature one byte off, are checked in full.
TEST_F(VaultFile, OnlyTheBytesLastWrittenSkipTheSignatureCheck) {
  ASSERT_TRUE(save(small_inventory()).ok());
  // Pins the nonce to the 0x33 bytes that seal_json uses. The key file exists already, so the save
  // and the helper should give identical bytes.
  vault_->random = [](std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), std::uint8_t{0x33});
    return true;
  };
  LocalInventory next = load().value().offline.value();
  ASSERT_TRUE(save(next).ok());
  ++next.revision;
  const std::string json = write_cache_json(Cache{std::nullopt, next});
  const std::string written = read_bytes(path());
  ASSERT_EQ(written, seal_json(json)) << "the fixture seals as the save does";

  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // The altered entries carry a correct tag and the same JSON, so only the signature tells them
  // apart. The written bytes come last again to show that refused loads in between do not spoil
  // what is remembered.
  const Case cases[] = {
      {"the bytes as written", written, "<loaded>"},
      {"one byte of the signature changed, the tag made right",
       seal_json(json, [](Bytes64& signature) { signature[17] ^= 0x01; }), "Tampered"},
      {"the signature of another text",
       seal_json(json,
                 [&](Bytes64& signature) { signature = ed25519_sign(ed25519_from_seed(Bytes32{}), as_bytes(json)); }),
       "Tampered"},
      {"the bytes as written, again", written, "<loaded>"},
  };
  for (const Case& c : cases) {
    write_bytes(path(), c.bytes);
    EXPECT_EQ(load_error(), c.error) << c.what;
  }
  // Another process's copy: the first load checks it in full.
  restart();
  write_bytes(path(), seal_json(json, [](Bytes64& signature) { signature[40] ^= 0x80; }));
  EXPECT_EQ(load_error(), "Tampered");
}

// The bytes just written load without being parsed again: what the load
// answers is what a process that never wrote them reads from them.
TEST_F(VaultFile, TheBytesLastWrittenLoadAsAnotherProcessReadsThem) {
  // Gets values that normalisation changes: step 9 is capped to 2, and the NaN bottle and the
  // infinite consumption are dropped. If the save remembered the raw inventory, the two loads
  // would differ.
  LocalInventory messy = small_inventory();
  messy.starter_step = 9;
  messy.unlocked_inks = {"nebula", "no-such-ink"};
  messy.brush_ink = {{"glow", 100}, {"pearl", 0}, {"t2_neon_cyan", std::numeric_limits<double>::quiet_NaN()}};
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so the stored text needs all its digits to read
  // back equal.
  messy.ink_consumed = {{"sakura", std::numeric_limits<double>::infinity()}, {"t1_pearl_aqua", 0.1 + 0.2}};
  ASSERT_TRUE(save(messy).ok());
  auto here = load();
  ASSERT_TRUE(here.ok()) << here.error();
  restart();
  auto elsewhere = load();
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
  ASSERT_TRUE(here->offline && elsewhere->offline);
  EXPECT_EQ(*here->offline, *elsewhere->offline);
  EXPECT_EQ(here->offline->revision, 1u);
  EXPECT_EQ(here->offline->starter_step, 2);
  EXPECT_EQ(here->offline->ink_consumed, (std::map<std::string, double>{{"t1_pearl_aqua", 0.1 + 0.2}}));
}

TEST_F(VaultFile, AReplayedOlderCopyIsRefusedUntilRestart) {
  ASSERT_TRUE(save(small_inventory()).ok());
  const std::string older = read_bytes(path());
  LocalInventory next = load()->offline.value();
  // Based on the loaded revision 1, so the file now holds 2 and the copy taken above is one
  // behind.
  ASSERT_TRUE(save(next).ok());
  EXPECT_EQ(session_.last_revision, std::optional<std::uint64_t>(2));

  // The old copy is genuine in key, signature and tag; only its revision, 1 against the 2 seen,
  // gives it away.
  write_bytes(path(), older);
  EXPECT_EQ(load_error(), "Tampered");
  restart();
  auto accepted = load();
  ASSERT_TRUE(accepted.ok()) << accepted.error();
  EXPECT_EQ(accepted->offline->revision, 1u);
  EXPECT_FALSE(session_.last_revision.has_value()) << "loading alone does not record a revision";
}

TEST_F(VaultFile, ADeletedFileIsTamperedUntilRestart) {
  auto empty = load();
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_FALSE(empty->offline.has_value());
  EXPECT_FALSE(empty->snapshot.has_value());

  ASSERT_TRUE(save(small_inventory()).ok());
  fs::remove(path());
  // Revision 1 is on record, so the missing file can no longer pass as a first start.
  EXPECT_EQ(load_error(), "Tampered");
  restart();
  auto fresh = load();
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_FALSE(fresh->offline.has_value());
}

// A vault reached through a link whose volume is not mounted is
// unavailable, not missing: no fresh vault takes its place, the link stays
// and its target is never created. The key file likewise. Once the volume
// is back, the same vault loads through the link and saves go there.
TEST_F(VaultFile, ALinkThatLeadsNowhereIsUnavailableNotMissing) {
  const fs::path volume = root_ / "volume";
  // Where the volume is mounted: a folder of the program's own, as a
  // settings file's link may lead only there.
  const fs::path mount = root_ / "local" / "Marevo" / "unmounted";
  platform::set_program_data_folders({root_ / "local" / "Marevo"});
  ASSERT_TRUE(save(small_inventory()).ok());
  fs::create_directories(volume);
  fs::rename(path(), volume / "offline.vault");
  fs::rename(folder() / "key", volume / "key");
  // The files now lie in volume while the links point into mount, which does not exist yet, so
  // both links dangle.
  fs::create_symlink(mount / "offline.vault", path());
  fs::create_symlink(mount / "key", folder() / "key");

  restart();
  EXPECT_EQ(load_error(), "vault_directory_unavailable");
  EXPECT_EQ(save(small_inventory()).error(), "vault_directory_unavailable");
  // With the vault link gone only the key link dangles, so the next save can be refused only for
  // the key's sake, and no new key may be made in its place.
  fs::remove(path());
  EXPECT_EQ(save(small_inventory()).error(), "vault_directory_unavailable") << "the key behind a link too";
  EXPECT_FALSE(fs::exists(path()));
  EXPECT_FALSE(fs::exists(mount));

  // The volume is mounted.
  fs::remove(folder() / "key");
  // Renaming volume to the links' target makes both files reachable; the links removed above are
  // then set up again.
  fs::rename(volume, mount);
  fs::create_symlink(mount / "offline.vault", path());
  fs::create_symlink(mount / "key", folder() / "key");
  auto back = load();
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_TRUE(back->offline.has_value());
  EXPECT_EQ(back->offline->revision, 1u);
  ASSERT_TRUE(save(*back->offline).ok());
  // Replacing the file must happen at the link's target. A rename onto the link itself would turn
  // it into a plain file and leave revision 1 on the volume.
  EXPECT_TRUE(fs::is_symlink(path()));
  restart();
  EXPECT_EQ(load().value().offline->revision, 2u);

  // A whole vault folder behind a link that leads nowhere.
  fs::remove_all(folder());
  fs::create_symlink(root_ / "elsewhere", folder());
  EXPECT_EQ(load_error(), "vault_directory_unavailable");
  EXPECT_FALSE(save(small_inventory()).ok());
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
  platform::set_program_data_folders({});
}

TEST_F(VaultFile, OfflineContentRules) {
  ASSERT_TRUE(save(small_inventory()).ok());
  // These records are at revision 0, below the 1 just saved, so the session must forget it or each
  // would be refused for its age.
  restart();
  LocalInventory at_limit = small_inventory();
  at_limit.used_keys = 5000;
  at_limit.progress = 4999;
  // The signature is 88 characters long but signs nothing; an unbound vault takes no snapshot,
  // whether or not an inventory comes with it.
  const Snapshot snapshot{"acct", 1, 2, std::string(catalog_seal_digest()), "mini", 0, 0, 0, {}, std::string(88, 'A')};
  struct Case {
    const char* what;
    Cache cache;
    bool loads;
  };
  LocalInventory too_many_keys = at_limit;
  too_many_keys.used_keys = 5001;
  LocalInventory too_much_progress = at_limit;
  too_much_progress.progress = 5000;
  const Case cases[] = {
      {"at the limits", {std::nullopt, at_limit}, true},
      {"used_keys above 5000", {std::nullopt, too_many_keys}, false},
      {"progress above 4999", {std::nullopt, too_much_progress}, false},
      {"no inventory", {std::nullopt, std::nullopt}, false},
      {"a snapshot beside it", {snapshot, at_limit}, false},
      {"only a snapshot", {snapshot, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    write_bytes(path(), seal_json(write_cache_json(c.cache)));
    EXPECT_EQ(load().ok(), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(load_error(), "Tampered") << c.what;
    }
  }
  // Signed and sealed but not a vault record.
  for (const std::string json : {"{", "[1,2,3]", "{\"snapshot\":null,\"offline\":{}}", "{} {}"}) {
    // The texts carry a valid signature and tag, so the parser has to refuse them: cut off, the
    // wrong type, members lacking, and a second value after the first.
    write_bytes(path(), seal_json(json));
    EXPECT_EQ(load_error(), "Tampered") << json;
  }
}

TEST_F(VaultFile, SizeAndRevisionLimits) {
  LocalInventory inventory = small_inventory();
  LocalInventory raised = inventory;
  raised.revision = 1;
  // Measured at revision 1, because that is what the save writes. Each d then adds one byte to the
  // JSON, so the padding fills it exactly to the limit.
  const std::size_t base = write_cache_json(Cache{std::nullopt, raised}).size();
  inventory.daily_login_day = std::string(kMaxVaultJsonBytes - base, 'd');
  ASSERT_EQ(write_cache_json(Cache{std::nullopt,
                                   [&] {
                                     LocalInventory r = inventory;
                                     r.revision = 1;
                                     return r;
                                   }()})
                .size(),
            kMaxVaultJsonBytes);
  auto largest = save(inventory);
  ASSERT_TRUE(largest.ok()) << largest.error();
  // The largest JSON plus its 116 bytes of overhead is the file limit, so the two constants have
  // to move together.
  EXPECT_EQ(fs::file_size(path()), kMaxVaultFileBytes);
  ASSERT_TRUE(load().ok());
  const std::string written = read_bytes(path());

  // One byte over. The refusal must come before the write, which leaves the earlier file as it
  // was.
  inventory.daily_login_day += 'd';
  auto too_large = save(inventory);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(), "vault_too_large");
  EXPECT_EQ(read_bytes(path()), written);

  LocalInventory last = small_inventory();
  // Raising the highest 64-bit value would wrap to 0 and look like the oldest record, so the save
  // stops instead.
  last.revision = std::numeric_limits<std::uint64_t>::max();
  auto limit = save(last);
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.error(), "revision_limit");
  EXPECT_EQ(read_bytes(path()), written);
  EXPECT_EQ(session_.last_revision, std::optional<std::uint64_t>(1));
  EXPECT_TRUE(temporary_files(root_).empty());
}

TEST_F(VaultFile, FailuresBeforeAndDuringTheWrite) {
  // No machine identity, or one too short.
  for (auto source : std::vector<MachineIdSource>{[] { return base::Result<std::string>::failure("unreadable"); },
                                                  [] { return base::Result<std::string>("ab"); }}) {
    // An id of two characters is refused like an unreadable one; abc below, with three, is enough.
    vault_->machine_id = source;
    EXPECT_EQ(save(small_inventory()).error(), "machine_identity_unavailable");
    EXPECT_EQ(machine_device_id(*vault_).error(), "machine_identity_unavailable");
  }
  vault_->machine_id = [] { return base::Result<std::string>("abc"); };
  EXPECT_TRUE(machine_device_id(*vault_).ok());

  // The generator failing: nothing written.
  vault_->random = [](std::span<std::uint8_t>) { return false; };
  EXPECT_EQ(save(small_inventory()).error(), "os_rng_failed");
  EXPECT_FALSE(fs::exists(folder() / "key"));

  // A view that cannot be built: nothing written.
  vault_ = fresh_vault();
  LocalInventory unknown_fish = small_inventory();
  unknown_fish.fish = {{"f", "Overtime_fish", "normal"}};
  // The capital O makes the species unknown. The view is built before anything touches the disk,
  // so not even the folder appears.
  EXPECT_EQ(save(unknown_fish).error(), "Whitelist");
  EXPECT_FALSE(fs::exists(folder()));

  // The rename fails (a folder is in the way): the key file stays, no
  // temporary file does, and the error is the system's.
  fs::create_directories(path() / "occupied");
  auto blocked = save(small_inventory());
  ASSERT_FALSE(blocked.ok());
  EXPECT_NE(blocked.error(), "Tampered");
  EXPECT_TRUE(fs::exists(folder() / "key"));
  EXPECT_TRUE(temporary_files(root_).empty());
  // The revision is recorded only once the file is in place.
  EXPECT_FALSE(session_.last_revision.has_value());
  fs::remove_all(path());
  ASSERT_TRUE(save(small_inventory()).ok()) << "the key made before the failure serves the next save";
  EXPECT_TRUE(load().ok());
}

TEST_F(VaultFile, PathsByMode) {
  EXPECT_EQ(vault_file_path(*vault_).value(), root_ / "local" / "Marevo" / "closed-vault" / "offline.vault");
  AccountBinding account{"acct-7", {}};
  // First and last key byte set, 30 zero bytes between: the name ends in ab, 60 zeros and 01. A
  // different account or server key thus means a different file.
  account.server_verifying_key[0] = 0xab;
  account.server_verifying_key[31] = 0x01;
  vault_->account = account;
  EXPECT_EQ(vault_file_path(*vault_).value().filename(), "cloud-acct-7-ab" + std::string(60, '0') + "01.vault");
  // The id becomes part of a file name, so one that is no identifier gets no path at all; this one
  // would lead out of the folder.
  vault_->account->account_id = "../escape";
  EXPECT_FALSE(vault_file_path(*vault_).ok());
  auto no_folder = make_closed_vault(std::nullopt, brush_vault::catalog_ink_id);
  EXPECT_EQ(vault_file_path(*no_folder).error(), "vault_directory_unavailable");
}

// A vault bound to an account keeps a server-signed snapshot.
class CloudVault : public VaultFile {
 protected:
  void SetUp() override {
    VaultFile::SetUp();
    Key32 seed{};
    seed.fill(0x5e);
    server_ = ed25519_from_seed(seed);
    vault_->account = AccountBinding{"acct-1", server_.public_key};
  }
  static std::string canonical_text(const Snapshot& s) {
    // The text the server signs: a version line, eight fields with a line each, one line per fish
    // as id, species and variant, and an empty line at the end. It has to match what the vault
    // builds for its check, down to order and spaces; the signature field is left out.
    std::string text = "marevo-snapshot-v1.0\n";
    for (const std::string& line :
         {s.account_id, std::to_string(s.revision), std::to_string(s.issued_at), s.manifest_hash, s.tank_id,
          std::to_string(s.coins), std::to_string(s.free_packs), std::to_string(s.typing_progress)})
      text += line + "\n";
    for (const Fish& f : s.fish) text += f.id + " " + f.species_id + " " + f.variant_id + "\n";
    return text + "\n";
  }
  void sign(Snapshot& s) const { s.signature = base64_encode(ed25519_sign(server_, as_bytes(canonical_text(s)))); }
  Snapshot good_snapshot() const {
    // Some values sit at their limits: 9007199254740991 is 2^53 - 1 and 4999 is the highest typing
    // progress, so the snapshot also shows that the limits themselves pass.
    Snapshot s{"acct-1",
               40,
               1765800000,
               std::string(catalog_seal_digest()),
               "pro",
               9007199254740991ull,
               3,
               4999,
               {{"a1", "prism_star_koi", "prism"}, {"a2", "coffee_carp", "normal"}},
               ""};
    sign(s);
    return s;
  }
  // Writes the cache sealed under this vault's keys (made by a first save).
  void store(const Cache& cache) {
    // seal_json needs a key file, so the first call makes one through a real save, which also
    // leaves revision 40 in session_.
    if (!fs::exists(folder() / "key")) {
      ASSERT_TRUE(save_closed_vault(*vault_, session_, path(), catalog_, good_snapshot(), std::nullopt).ok());
    }
    write_bytes(path(), seal_json(write_cache_json(cache)));
  }
  Ed25519KeyPair server_;
};

TEST_F(CloudVault, AGoodSnapshotLoadsAndSavesAsIs) {
  const Snapshot snapshot = good_snapshot();
  auto view = save_closed_vault(*vault_, session_, path(), catalog_, snapshot, std::nullopt);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->tank_id, "pro");
  // A snapshot keeps the server's revision; raising it as a local save does would break the
  // signature.
  EXPECT_EQ(session_.last_revision, std::optional<std::uint64_t>(40));
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded->snapshot, snapshot);
  EXPECT_FALSE(loaded->offline.has_value());
}

TEST_F(CloudVault, SnapshotChecks) {
  using Change = std::function<void(Snapshot&)>;
  struct Case {
    const char* what;
    Change change;
    // True signs the changed snapshot again, so only the rule under test can refuse it; false
    // leaves the old signature in place for the cases about the signature itself.
    bool resign;
  };
  const Case cases[] = {
      {"1025 fish",
       [](Snapshot& s) {
         s.fish.clear();
         for (int i = 0; i < 1025; ++i) s.fish.push_back({"f" + std::to_string(i), "coffee_carp", "normal"});
       },
       true},
      {"a duplicated fish id", [](Snapshot& s) { s.fish[1].id = s.fish[0].id; }, true},
      {"typingProgress 5000", [](Snapshot& s) { s.typing_progress = 5000; }, true},
      {"coins 2^53", [](Snapshot& s) { s.coins = 1ull << 53; }, true},
      {"revision 2^53", [](Snapshot& s) { s.revision = 1ull << 53; }, true},
      {"issuedAt 2^53", [](Snapshot& s) { s.issued_at = 1ull << 53; }, true},
      {"freePacks 2^53", [](Snapshot& s) { s.free_packs = 1ull << 53; }, true},
      {"an 87-character signature", [](Snapshot& s) { s.signature.pop_back(); }, false},
      {"non-canonical Base64",  // an unused low bit set: decodes to the same bytes
       [](Snapshot& s) {
         const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
         // 64 bytes fill 86 characters, and the last one, at index 85, carries only two bits of
         // data. Flipping its lowest bit leaves the decoded bytes alone, so a lenient decoder
         // would accept it.
         s.signature[85] = alphabet[alphabet.find(s.signature[85]) ^ 1];
       },
       false},
      {"a signature over other text", [](Snapshot& s) { s.coins += 1; }, false},
      {"upper-case manifestHash",
       [](Snapshot& s) {
         for (char& c : s.manifest_hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       true},
      {"another catalog's manifestHash", [](Snapshot& s) { s.manifest_hash = std::string(64, 'a'); }, true},
      {"another account", [](Snapshot& s) { s.account_id = "acct-2"; }, true},
      {"an account id that is no identifier", [](Snapshot& s) { s.account_id = "Acct-1"; }, true},
      {"a tank the catalog lacks", [](Snapshot& s) { s.tank_id = "huge"; }, true},
      {"a species the catalog lacks", [](Snapshot& s) { s.fish[0].species_id = "Overtime_fish"; }, true},
      {"a variant the catalog lacks", [](Snapshot& s) { s.fish[0].variant_id = "rainbow"; }, true},
      {"a fish id that is no identifier", [](Snapshot& s) { s.fish[0].id = "a 1"; }, true},
      {"an older revision than seen", [](Snapshot& s) { s.revision = 39; }, true},
  };
  store(Cache{good_snapshot(), std::nullopt});
  // Equal to the snapshot's own revision: 40 still loads, 39 in the last case does not.
  session_.last_revision = 40;
  ASSERT_TRUE(load().ok()) << load_error();
  for (const Case& c : cases) {
    Snapshot s = good_snapshot();
    c.change(s);
    if (c.resign) sign(s);
    store(Cache{s, std::nullopt});
    EXPECT_EQ(load_error(), "Tampered") << c.what;
  }

  // Exactly 1024 fish is fine.
  Snapshot full = good_snapshot();
  full.fish.clear();
  for (int i = 0; i < 1024; ++i) full.fish.push_back({"f" + std::to_string(i), "coffee_carp", "normal"});
  sign(full);
  store(Cache{full, std::nullopt});
  EXPECT_TRUE(load().ok()) << load_error();

  // A local inventory, or no snapshot at all, in a bound vault.
  store(Cache{good_snapshot(), small_inventory()});
  EXPECT_EQ(load_error(), "Tampered");
  store(Cache{std::nullopt, small_inventory()});
  EXPECT_EQ(load_error(), "Tampered");
}

TEST(VaultCrypto, StrictSignatureText) {
  Bytes64 raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 37 + 1);
  const std::string text = base64_encode(raw);
  ASSERT_EQ(text.size(), 88u);
  EXPECT_EQ(decode_signature_base64(text), std::optional<Bytes64>(raw));
  // The decoder takes just the one canonical form of 88 characters. The B in the fourth entry has
  // the value 1, which sets a bit beyond the 512 that the signature fills.
  const std::string bad[] = {
      text.substr(0, 87),                          // short
      text + "=",                                  // long
      text.substr(0, 86) + "A=",                   // one pad missing
      text.substr(0, 85) + "B==",                  // unused bits set: not canonical
      text.substr(0, 40) + "-" + text.substr(41),  // URL-safe alphabet
      text.substr(0, 40) + " " + text.substr(41),
      std::string(88, '='),
  };
  for (const std::string& b : bad) EXPECT_FALSE(decode_signature_base64(b).has_value()) << b;
}

TEST(VaultCrypto, KeystreamIsTheCounterModeOfSha256) {
  Key32 key{};
  key.fill(7);
  std::array<std::uint8_t, 16> nonce{};
  // 100 bytes are three full 32-byte blocks and 4 bytes of block 3, so a partial last block is
  // covered.
  std::vector<std::uint8_t> data(100);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  const auto original = data;
  apply_vault_keystream(data, key, nonce);
  EXPECT_NE(data, original);
  // Block 0 is SHA-256(key || nonce || 0 as eight big-endian bytes).
  std::vector<std::uint8_t> block_input(key.begin(), key.end());
  // Adds 16 bytes of nonce and 8 of counter, all zero for block 0.
  block_input.insert(block_input.end(), 16 + 8, 0);
  EXPECT_EQ(data[5] ^ original[5], sha256(block_input)[5]);
  // The counter's lowest byte comes last, so this makes the input of block 3. Byte 99 is 3 * 32 +
  // 3, the byte at index 3 of that block.
  block_input.back() = 3;
  EXPECT_EQ(data[99] ^ original[99], sha256(block_input)[3]);
  // The keystream is XORed in, so a second pass with the same key and nonce undoes the first.
  apply_vault_keystream(data, key, nonce);
  EXPECT_EQ(data, original);
}

}  // namespace
