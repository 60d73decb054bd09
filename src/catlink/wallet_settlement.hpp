#pragma once
// A wallet change and the vault change it pays for, made whole across a
// crash. The two files are replaced one after the other, the wallet first,
// so a program stopped between the two renames would leave copper paid and
// nothing granted. So the pair is written down in the vault's folder just
// before the wallet's rename; the vault step notes there the revision its
// save replaces; once the vault is saved the note goes. The next start
// settles a note it finds by the amounts it records, against the wallet
// as it is by then (the cat application may have written it since):
// never paid or given back twice.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "catlink/sync_rename.hpp"
#include "economy/brush_vault/brush_actions.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_opening.hpp"

namespace catlink {

inline constexpr const char* kInkDrawNoteFile = "pending-ink-draw.json";
inline constexpr const char* kTypingNoteFile = "pending-typing-credit.json";
// A longer note is not one of ours.
inline constexpr std::size_t kSettlementNoteMaxBytes = 4096;

enum class SettlementKind { ink_draw, typing };
// What the wallet change of the note is: the payment, or (once the vault
// step failed) its refund.
enum class SettlementStep { pay, refund };

struct SettlementNote {
  SettlementKind kind = SettlementKind::ink_draw;
  std::string id;  // 32 lower-case hex digits, named in the lines a settlement writes
  SettlementStep step = SettlementStep::pay;
  // The temporary file in the sync folder whose rename makes the wallet
  // change: while it is there, the wallet was not changed. Empty: no
  // wallet change was started for this step.
  std::string wallet_temporary;
  // The revision the vault step's save replaces, noted just before it; a
  // later one in the vault means the save happened.
  std::optional<std::uint64_t> vault_revision;
  // An ink draw's payment.
  bool silver = false;
  bool used_ticket = false;
  std::uint64_t cost_copper = 0;
  // Typing: the presses paid into the wallet, owed to the vault as keys.
  std::uint64_t keys = 0;
  bool operator==(const SettlementNote&) const = default;
};

std::string settlement_note_json(const SettlementNote& note);
base::Result<SettlementNote> parse_settlement_note(std::string_view text);

// What a pair reaches outside itself: the wallet's renames and the two
// vault steps, each running `before_save` under the vault lock just before
// its save. The program's are system_settlement_calls(); a test's vault
// step may stop the process, as a kill between the renames would.
struct SettlementCalls {
  SyncRenameOps wallet;
  std::function<base::Result<brush_vault::InkDraw>(closed_vault::ClosedVault& vault, std::uint8_t tier,
                                                   std::uint32_t pick,
                                                   const closed_vault::BeforeVaultSave& before_save)>
      draw_ink;
  std::function<base::Result<bool>(closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day,
                                   const closed_vault::BeforeVaultSave& before_save)>
      credit_keys;
  std::function<base::Result<std::uint64_t>()> utc_day;
};
SettlementCalls system_settlement_calls();

// Where the note of `kind` lives: the vault's folder.
base::Result<std::filesystem::path> settlement_note_path(const closed_vault::ClosedVault& vault, SettlementKind kind);

// Held for the whole of a pair of `kind`, so one note stands for one pair.
std::unique_lock<std::mutex> lock_settlement(SettlementKind kind);

// A pair in flight: its note as the program last wrote it (none before the
// first write or after the note went).
struct SettlementPair {
  const closed_vault::ClosedVault& vault;
  SettlementNote note;
  bool written = false;
  // Why the note could not be written, which refuses the wallet change.
  std::string error;
};

// A new pair of `kind` with a fresh id; none when the generator failed.
std::optional<SettlementPair> start_settlement(const closed_vault::ClosedVault& vault, SettlementKind kind);

// The wallet's renames for `pair`: just before each, `fill` brings the note
// up to date with the change being saved and the note is written with the
// temporary file's name; a rename that fails puts the note back as it was.
// A note that cannot be written refuses the rename (pair.error says why).
SyncRenameOps noting_wallet_renames(SettlementPair& pair, const SyncRenameOps& inner,
                                    std::function<void(SettlementNote&)> fill = {});
// The vault step's before_save for `pair`: notes the replaced revision.
closed_vault::BeforeVaultSave noting_vault_save(SettlementPair& pair);
// Writes the note as it is now, or removes it once the pair is whole.
base::Status write_settlement_note(SettlementPair& pair);
void remove_settlement_note(SettlementPair& pair);

// An ink draw's vault step failed, or never finished: its payment goes back
// to the wallet as it is now (a ticket of the pool, else the copper and,
// for silver, one starter draw fewer; updatedAt stays). The note says so
// first, so a stop from here on is still given back once, not twice; it
// goes when the refund is saved and stays when it fails.
base::Status refund_ink_payment_noted(SettlementPair& pair, const std::filesystem::path& folder,
                                      const SettlementCalls& calls);

// The key-count writer's pair: `copper` paid into the wallet for as many
// presses, then those presses credited to the vault as keys. Between the
// two calls `pair` holds the note.
base::Status pay_typing_copper_noted(std::optional<SettlementPair>& pair, const closed_vault::ClosedVault& vault,
                                     const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms,
                                     const SettlementCalls& calls);
base::Result<bool> credit_typing_keys_noted(std::optional<SettlementPair>& pair, closed_vault::ClosedVault& vault,
                                            std::uint64_t keys, std::uint64_t day, const SettlementCalls& calls);

// At start, before the stale temporary files of the sync folder go: each
// note left by a program stopped mid-pair is settled. A payment whose ink
// was not granted is given back; typing paid into the wallet and not into
// the vault is credited there; a pair whose wallet change never happened,
// or that was whole, only loses its note. Each settlement is a line on the
// error stream; a note that cannot be settled now stays for the next start.
void settle_pending_pairs(closed_vault::ClosedVault& vault, const std::optional<std::filesystem::path>& sync_folder,
                          const SettlementCalls& calls);

// Deletes what writes of the notes killed mid-write left in the vault's
// folder (see platform::remove_stale_temporary_files).
void remove_stale_settlement_temporaries(const closed_vault::ClosedVault& vault);

}  // namespace catlink
