/*
 * Turns the shared wallet file into a record and back, and changes it although another program may
 * write it at the same moment. A change loads the record together with the file's identity, lets
 * the caller's function edit it, and saves through a rename that first compares that identity
 * again; a difference sends the whole change back to a fresh load. The change loop holds one
 * process-wide mutex from load to save. The plain save neither takes that mutex nor compares
 * identities, so a caller doing its own load and save has to hold lock_wallet around both.
 */
#include "catlink/wallet.hpp"

#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "platform/files.hpp"

namespace catlink {
namespace {

using base::Json;

constexpr int kRenameTries = 3;
constexpr std::chrono::milliseconds kRenameWait{15};
// Sizes kKeys and is the field count given to JsonRecord::open. A new member needs this count, its
// name in kKeys, a read in parse_wallet with the next index and a line in wallet_json, all
// together: a count raised without a name leaves a null pointer in kKeys for is_known_key to
// compare with.
constexpr std::size_t kWalletFields = 14;

// The known members in file order.
constexpr const char* kKeys[kWalletFields] = {"v",
                                              "copper",
                                              "totalEarnedCopper",
                                              "catGoldTickets",
                                              "fishSilverTickets",
                                              "fishMysticTickets",
                                              "starterCatBoxes",
                                              "starterFishDraws",
                                              "ugcFreeClaimed",
                                              "ownedUgcIds",
                                              "royaltyDay",
                                              "royaltyCopperToday",
                                              "previewSeeded",
                                              "updatedAt"};

// Used in both directions: on reading it keeps the known members out of `other`, and on writing it
// stops an entry of `other` from replacing a value taken from the record's own field.
bool is_known_key(std::string_view key) {
  for (const char* known : kKeys)
    if (key == known) return true;
  return false;
}

base::Result<std::vector<std::string>> read_strings(const Json& value) {
  return base::read_list<std::string>(value, base::read_string);
}

// Compares b with the room left above a, so a sum that would wrap is not computed. With a five
// below the maximum, b = 5 is added and lands exactly on the maximum, while b = 10 exceeds the
// room and is answered with the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The wallet as loaded, and the identity of the file it came from (none
// when there was none). A link at the name is not followed: the sync
// folder's files are never written through one either.
LoadedWallet load_wallet_as(const std::filesystem::path& folder, std::optional<platform::FileIdentity>* identity) {
  LoadedWallet loaded;
  platform::FileIdentity read_as;
  auto text =
      platform::read_file_limited(wallet_path(folder), kWalletMaxBytes, {.follow_links = false, .identity = &read_as});
  // Cleared before the outcome is known, so a missing file leaves none behind. change_wallet
  // passes that none on, and wallet_rename takes it to mean that the file must still be missing.
  if (identity) *identity = std::nullopt;
  if (!text) {
    loaded.file = WalletFile::unreadable;
    loaded.error = text.error();
    return loaded;
  }
  // The read went well but there was no file: `loaded` still has its defaults, which are
  // WalletFile::missing, an empty record and no error.
  if (!text.value()) return loaded;
  if (identity) *identity = read_as;
  auto record = parse_wallet(**text);
  if (!record) {
    loaded.file = WalletFile::unreadable;
    loaded.error = record.error();
    return loaded;
  }
  loaded.file = WalletFile::record;
  loaded.record = std::move(record.value());
  return loaded;
}

// Renames the temporary file over wallet.json, trying again while the
// other program's handle refuses it. With `loaded_as`, before each try the
// file must still be the one loaded (none: still missing); otherwise
// `moved_on` is set and nothing is renamed.
std::function<int(const std::filesystem::path&, const std::filesystem::path&)> wallet_rename(
    const SyncRenameOps& ops, const std::optional<platform::FileIdentity>* loaded_as, bool& moved_on) {
  // Holds `ops` and `moved_on` by reference and `loaded_as` as a pointer, so all three must
  // outlive the returned function. save_wallet_as uses it up within its own call.
  return [&ops, loaded_as, &moved_on](const std::filesystem::path& from, const std::filesystem::path& to) {
    for (int attempt = 1;; ++attempt) {
      if (loaded_as) {
        // Looked at inside the loop because the other program may finish writing during the wait
        // between two tries. A look that fails counts as a changed file too. Both sides are
        // optionals: a wallet that was missing at load and is still missing compares equal, one
        // that has appeared since does not.
        auto now = platform::file_identity(to, false);
        if (!now || now.value() != *loaded_as) {
          moved_on = true;
          // The nonzero code makes the atomic write fail; change_wallet goes by `moved_on`, not by
          // this code, to tell a restart from a real failure.
          return EAGAIN;
        }
      }
      const int e = ops.rename(from, to);
      // The last refusal is returned without another wait, so three tries sleep twice, 30 ms in
      // all. An error that is not a passing refusal ends the loop at once.
      if (e == 0 || !rename_refused_for_now(e) || attempt == kRenameTries) return e;
      ops.sleep(kRenameWait);
    }
  };
}

base::Status save_wallet_as(const std::filesystem::path& folder, const WalletRecord& record, const SyncRenameOps& ops,
                            const std::optional<platform::FileIdentity>* loaded_as, bool& moved_on) {
  if (auto made = platform::create_directories(folder); !made) return made;
  platform::AtomicWriteOptions options;
  options.links = platform::LinkPolicy::never_follow;
  // The other program may hold wallet.json open for a moment; its lock
  // refuses the rename with an access error.
  options.rename = wallet_rename(ops, loaded_as, moved_on);
  return platform::write_file_atomically(wallet_path(folder), wallet_json(record), options);
}

std::mutex& wallet_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::filesystem::path wallet_path(const std::filesystem::path& folder) { return folder / kWalletFile; }

std::string wallet_json(const WalletRecord& w) {
  Json out = Json::object();
  out["v"] = 1;
  out["copper"] = w.copper;
  out["totalEarnedCopper"] = w.total_earned_copper;
  out["catGoldTickets"] = w.cat_gold_tickets;
  out["fishSilverTickets"] = w.fish_silver_tickets;
  out["fishMysticTickets"] = w.fish_mystic_tickets;
  out["starterCatBoxes"] = w.starter_cat_boxes;
  out["starterFishDraws"] = w.starter_fish_draws;
  out["ugcFreeClaimed"] = w.ugc_free_claimed;
  out["ownedUgcIds"] = w.owned_ugc_ids;
  out["royaltyDay"] = w.royalty_day;
  out["royaltyCopperToday"] = w.royalty_copper_today;
  out["previewSeeded"] = w.preview_seeded;
  out["updatedAt"] = w.updated_at;
  // Unknown members go in after the known ones. `other` is a plain Json value that a caller could
  // set to something else, hence the check that it is an object before its items are walked.
  if (w.other.is_object())
    for (const auto& [key, value] : w.other.items())
      if (!is_known_key(key)) out[key] = value;
  return base::compact_json(out);
}

base::Result<WalletRecord> parse_wallet(std::string_view text) {
  using Out = base::Result<WalletRecord>;
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return Out::failure(reason);
  auto opened = base::JsonRecord::open(*json, kWalletFields);
  if (!opened) return Out::failure(opened.error());
  base::JsonRecord& r = opened.value();
  WalletRecord w;
  std::uint8_t version = 1;
  // The index is the member's position in the array form and has to follow the order of kKeys; the
  // name serves the object form. Failures are asked for once, after the last read, so a partly
  // filled record is not handed out.
  r.defaulted(0, "v", base::read_uint8, version);
  r.defaulted(1, "copper", base::read_uint64, w.copper);
  r.defaulted(2, "totalEarnedCopper", base::read_uint64, w.total_earned_copper);
  r.defaulted(3, "catGoldTickets", base::read_uint32, w.cat_gold_tickets);
  r.defaulted(4, "fishSilverTickets", base::read_uint32, w.fish_silver_tickets);
  r.defaulted(5, "fishMysticTickets", base::read_uint32, w.fish_mystic_tickets);
  r.defaulted(6, "starterCatBoxes", base::read_uint32, w.starter_cat_boxes);
  r.defaulted(7, "starterFishDraws", base::read_uint32, w.starter_fish_draws);
  r.defaulted(8, "ugcFreeClaimed", base::read_boolean, w.ugc_free_claimed);
  r.defaulted(9, "ownedUgcIds", read_strings, w.owned_ugc_ids);
  r.defaulted(10, "royaltyDay", base::read_string, w.royalty_day);
  r.defaulted(11, "royaltyCopperToday", base::read_uint64, w.royalty_copper_today);
  r.defaulted(12, "previewSeeded", base::read_boolean, w.preview_seeded);
  r.defaulted(13, "updatedAt", base::read_uint64, w.updated_at);
  if (r.failed()) return Out::failure(r.error());
  // The version read above only has to be a valid 8-bit number: a file with "v" 7 is accepted and
  // becomes 1, and wallet_json writes 1 in any case.
  w.v = 1;
  // The array form has no member names, so it leaves `other` empty.
  if (json->is_object())
    for (const auto& [key, value] : json->items())
      if (!is_known_key(key)) w.other[key] = value;
  return w;
}

LoadedWallet load_wallet(const std::filesystem::path& folder) { return load_wallet_as(folder, nullptr); }

std::string unreadable_wallet_error(const LoadedWallet& loaded) {
  return std::string(kWalletFile) + " is unreadable and was left as it is: " + loaded.error;
}

base::Status save_wallet(const std::filesystem::path& folder, const WalletRecord& record) {
  return save_wallet(folder, record, system_sync_rename_ops());
}

// The null identity switches off the comparison in wallet_rename, so whatever is at the name by
// then is replaced and `moved_on` stays false.
base::Status save_wallet(const std::filesystem::path& folder, const WalletRecord& record, const SyncRenameOps& ops) {
  bool moved_on = false;
  return save_wallet_as(folder, record, ops, nullptr, moved_on);
}

base::Status change_wallet(const std::filesystem::path& folder, const WalletChange& change) {
  return change_wallet(folder, change, system_sync_rename_ops());
}

base::Status change_wallet(const std::filesystem::path& folder, const WalletChange& change, const SyncRenameOps& ops) {
  // Held through all tries and while `change` runs. The mutex is not recursive, so `change` must
  // not call lock_wallet or change_wallet itself.
  auto lock = lock_wallet();
  for (int attempt = 1;; ++attempt) {
    std::optional<platform::FileIdentity> identity;
    LoadedWallet loaded = load_wallet_as(folder, &identity);
    // Runs before the unreadable check so that `change` can answer with an error of its own; if it
    // reports success on an unreadable wallet, the next line still refuses to save.
    if (auto changed = change(loaded); !changed) return changed;
    if (loaded.file == WalletFile::unreadable) return base::Status::failure(unreadable_wallet_error(loaded));
    bool moved_on = false;
    base::Status saved = save_wallet_as(folder, loaded.record, ops, &identity, moved_on);
    // Only a changed file starts another pass; other save errors are returned as they are. Each
    // pass edits a freshly loaded record, so nothing is added twice: a credit of 20 on 500 copper
    // makes 520, and if the other program writes 300 before the rename, the next pass saves 320.
    if (!moved_on) return saved;
    if (attempt == kWalletChangeTries) return base::Status::failure(kWalletKeptChanging);
  }
}

std::unique_lock<std::mutex> lock_wallet() { return std::unique_lock<std::mutex>(wallet_mutex()); }

// Splits copper at 100 to the silver and 10000 to the gold: 123456 copper gives 12 gold, 34 silver
// and 56 left over, while `copper` keeps the full amount.
WalletView wallet_view(const WalletRecord& w) {
  return WalletView{
      .copper = w.copper,
      .gold = w.copper / 10000,
      .silver = (w.copper % 10000) / 100,
      .rem_copper = w.copper % 100,
      .total_earned_copper = w.total_earned_copper,
      .cat_gold_tickets = w.cat_gold_tickets,
      .fish_silver_tickets = w.fish_silver_tickets,
      .fish_mystic_tickets = w.fish_mystic_tickets,
      .starter_cat_boxes = w.starter_cat_boxes,
      .starter_fish_draws = w.starter_fish_draws,
      .ugc_free_claimed = w.ugc_free_claimed,
      .owned_ugc_ids = w.owned_ugc_ids,
  };
}

Json wallet_view_json(const WalletView& v) {
  Json out = Json::object();
  out["copper"] = v.copper;
  out["gold"] = v.gold;
  out["silver"] = v.silver;
  out["remCopper"] = v.rem_copper;
  out["totalEarnedCopper"] = v.total_earned_copper;
  out["catGoldTickets"] = v.cat_gold_tickets;
  out["fishSilverTickets"] = v.fish_silver_tickets;
  out["fishMysticTickets"] = v.fish_mystic_tickets;
  out["starterCatBoxes"] = v.starter_cat_boxes;
  out["starterFishDraws"] = v.starter_fish_draws;
  out["ugcFreeClaimed"] = v.ugc_free_claimed;
  out["ownedUgcIds"] = v.owned_ugc_ids;
  return out;
}

base::Status credit_typing_copper(const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms) {
  return credit_typing_copper(folder, copper, now_ms, system_sync_rename_ops());
}

base::Status credit_typing_copper(const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms,
                                  const SyncRenameOps& ops) {
  return change_wallet(
      folder,
      [&](LoadedWallet& loaded) {
        if (loaded.file == WalletFile::unreadable) return base::Status::failure(unreadable_wallet_error(loaded));
        WalletRecord& w = loaded.record;
        // The two totals saturate separately, so a full lifetime total does not stop the balance
        // from rising. This may run again on a reloaded record and therefore works only from that
        // record and the arguments.
        w.copper = saturating_add(w.copper, copper);
        w.total_earned_copper = saturating_add(w.total_earned_copper, copper);
        w.updated_at = now_ms;
        return base::Status::success();
      },
      ops);
}

}  // namespace catlink
