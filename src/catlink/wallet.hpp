#pragma once
// The wallet shared with the cat application, "wallet.json" in the sync
// folder. Both programs load it whole, change it and write it back whole;
// this program changes only copper, totalEarnedCopper, the two fish ticket
// counts, starterFishDraws and updatedAt, and carries the rest through.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "catlink/sync_records.hpp"
#include "catlink/sync_rename.hpp"

namespace catlink {

// A longer wallet.json is not one this program reads (or replaces).
inline constexpr std::size_t kWalletMaxBytes = 4 * 1024 * 1024;

struct WalletRecord {
  std::uint8_t v = 1;
  std::uint64_t copper = 0;
  std::uint64_t total_earned_copper = 0;
  std::uint32_t cat_gold_tickets = 0;
  std::uint32_t fish_silver_tickets = 0;
  std::uint32_t fish_mystic_tickets = 0;
  std::uint32_t starter_cat_boxes = 0;
  std::uint32_t starter_fish_draws = 0;
  bool ugc_free_claimed = false;
  std::vector<std::string> owned_ugc_ids;
  std::string royalty_day;
  std::uint64_t royalty_copper_today = 0;
  bool preview_seeded = false;
  std::uint64_t updated_at = 0;  // Unix ms
  // Members this program does not know, by name, written back after the
  // known ones so a newer cat application keeps its fields.
  base::Json other = base::Json::object();
};

std::filesystem::path wallet_path(const std::filesystem::path& folder);

// The record's file text: the known members in their order, compact, then
// the others.
std::string wallet_json(const WalletRecord& record);
// The record from its file text (object or field-order array form; absent
// members take their defaults, v is always 1); a member of the wrong kind
// or out of range is a failure.
base::Result<WalletRecord> parse_wallet(std::string_view text);

enum class WalletFile { missing, record, unreadable };

struct LoadedWallet {
  WalletFile file = WalletFile::missing;
  WalletRecord record;  // the default record unless file is `record`
  std::string error;    // why an unreadable file could not be read
};

// An unreadable file (not a regular file, over 4 MiB, a read or parse
// failure) is told apart from a missing one so that it is never replaced.
LoadedWallet load_wallet(const std::filesystem::path& folder);

// How a save reaches the system; tests stand in for both.

// Replaces wallet.json (the folder made when missing) through a temporary
// file of its own. A rename refused for now (the other program holding
// the file) is tried again after 15 ms, three tries in all; on failure the
// temporary file is deleted and the system's error text answered.
base::Status save_wallet(const std::filesystem::path& folder, const WalletRecord& record);
base::Status save_wallet(const std::filesystem::path& folder, const WalletRecord& record, const SyncRenameOps& ops);

// Held around every load-change-save of the wallet in this process. Never
// taken while the vault lock is held.
std::unique_lock<std::mutex> lock_wallet();

// How many times a change starts again because the other program wrote
// wallet.json while it was being saved.
inline constexpr int kWalletChangeTries = 8;
inline constexpr const char* kWalletKeptChanging = "wallet.json kept changing while it was saved; it was left as it is";

// Changes the loaded wallet in place: a failure is answered as it is and
// nothing is saved. It may be called more than once for one change.
using WalletChange = std::function<base::Status(LoadedWallet& loaded)>;

// Loads the wallet, changes it and saves it, under lock_wallet. Nothing
// here can hold the other program off, so just before the rename the file
// is looked at again: when it is no longer the one loaded (another file,
// size or modification time), the temporary file goes and the change
// starts again from the file as it is then, kWalletChangeTries times in
// all, and then kWalletKeptChanging. An unreadable wallet is never
// replaced: its unreadable_wallet_error is answered unless `change`
// answered first.
base::Status change_wallet(const std::filesystem::path& folder, const WalletChange& change);
base::Status change_wallet(const std::filesystem::path& folder, const WalletChange& change, const SyncRenameOps& ops);

// What an unreadable wallet answers to a change.
std::string unreadable_wallet_error(const LoadedWallet& loaded);

struct WalletView {
  std::uint64_t copper = 0;
  std::uint64_t gold = 0;
  std::uint64_t silver = 0;
  std::uint64_t rem_copper = 0;
  std::uint64_t total_earned_copper = 0;
  std::uint32_t cat_gold_tickets = 0;
  std::uint32_t fish_silver_tickets = 0;
  std::uint32_t fish_mystic_tickets = 0;
  std::uint32_t starter_cat_boxes = 0;
  std::uint32_t starter_fish_draws = 0;
  bool ugc_free_claimed = false;
  std::vector<std::string> owned_ugc_ids;
};

WalletView wallet_view(const WalletRecord& record);
base::Json wallet_view_json(const WalletView& view);

// Pays typing into the wallet: copper and totalEarnedCopper rise by
// `copper` (saturating), updatedAt becomes `now_ms`. An unreadable wallet
// is left as it is and answered as an error.
base::Status credit_typing_copper(const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms);
base::Status credit_typing_copper(const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms,
                                  const SyncRenameOps& ops);

}  // namespace catlink
