/*
 * Ties a wallet change to the vault save that belongs with it, so that a stop between the two can
 * be settled at the next start. A note in the vault directory, one file per kind, is written just
 * before the wallet's rename with the name of the temporary file, and again before the vault save
 * with the revision about to be replaced. At start, the temporary file's absence shows that the
 * wallet changed, and a higher vault revision shows that the vault was saved. From these two facts
 * the pair is found finished or unpaid, or else the ink payment is given back or the typed keys
 * are credited.
 */
#include "catlink/wallet_settlement.hpp"

#include <array>
#include <limits>
#include <utility>

#include "base/hex.hpp"
#include "base/json_record.hpp"
#include "base/report.hpp"
#include "base/strict_json.hpp"
#include "catlink/sync_records.hpp"
#include "catlink/wallet.hpp"
#include "economy/brush_vault/typing_credit.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "platform/files.hpp"
#include "platform/random_bytes.hpp"

namespace catlink {
namespace {

namespace fs = std::filesystem;
using base::Json;

// Has to equal the number of members settlement_note_json writes. The parser refuses any other
// count, so an unknown member is an error here, unlike in the wallet, where it is carried along.
constexpr std::size_t kNoteFields = 10;
constexpr std::size_t kIdBytes = 16;

const char* kind_name(SettlementKind kind) { return kind == SettlementKind::ink_draw ? "ink_draw" : "typing"; }
const char* step_name(SettlementStep step) { return step == SettlementStep::pay ? "pay" : "refund"; }

base::Result<SettlementKind> read_kind(const Json& value) {
  if (value == "ink_draw") return SettlementKind::ink_draw;
  if (value == "typing") return SettlementKind::typing;
  return base::Result<SettlementKind>::failure("expected \"ink_draw\" or \"typing\", got " +
                                               base::describe_json(value));
}

base::Result<SettlementStep> read_step(const Json& value) {
  if (value == "pay") return SettlementStep::pay;
  if (value == "refund") return SettlementStep::refund;
  return base::Result<SettlementStep>::failure("expected \"pay\" or \"refund\", got " + base::describe_json(value));
}

// Takes 32 characters for the 16 bytes and only lower-case letters, which is the form
// start_settlement produces with hex_lower.
bool is_hex_id(std::string_view id) {
  if (id.size() != 2 * kIdBytes) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Only a name the wallet's writer gives its temporary files: a note can
// never make a settlement look anywhere but in the sync folder.
bool is_wallet_temporary_name(std::string_view name) {
  // An empty name passes because a refund's note is first written before its temporary file
  // exists. Otherwise ".wallet.json.1a.tmp" is accepted, while "wallet.json", a name with a slash
  // or one of 128 characters or more is not.
  const std::string prefix = std::string(".") + kWalletFile + ".";
  return name.empty() || (name.size() < 128 && name.starts_with(prefix) && name.ends_with(".tmp") &&
                          name.find('/') == std::string_view::npos);
}

// One mutex for each kind, so an ink draw and a typing payment do not wait for each other, while
// two settlements of the same kind, which share a note file, do.
std::mutex& settlement_mutex(SettlementKind kind) {
  static std::array<std::mutex, 2> mutexes;
  return mutexes[kind == SettlementKind::ink_draw ? 0 : 1];
}

// Whether the wallet change of the note's step happened: its temporary
// file is gone. Unknown (none) when the sync folder cannot be looked at.
std::optional<bool> wallet_changed(const SettlementNote& note, const fs::path& sync_folder) {
  // Without a name no rename had been tried under this step, so the wallet cannot have been
  // changed by it.
  if (note.wallet_temporary.empty()) return false;
  auto there = platform::entry_exists(sync_folder / note.wallet_temporary);
  if (!there) return std::nullopt;
  return !there.value();
}

// Whether the vault step's save happened: the vault is past the revision
// it replaced. Unknown (none) when the vault cannot be read now.
std::optional<bool> vault_saved(closed_vault::ClosedVault& vault, const SettlementNote& note, std::string& why) {
  // The revision is noted right before the vault save, so a note without one means the save had
  // not been reached.
  if (!note.vault_revision) return false;
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) {
    why = opened.error();
    return std::nullopt;
  }
  // Later saves may have raised the revision further, so it is compared with "greater", not with
  // "one more". For a noted 41, a vault still at 41 was not saved, and one at 42 or 45 was.
  return opened->inventory.revision > *note.vault_revision;
}

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

base::Status give_back_ink_payment(const fs::path& folder, const SettlementNote& n, const SyncRenameOps& ops) {
  return change_wallet(
      folder,
      [&n](LoadedWallet& loaded) {
        if (loaded.file == WalletFile::unreadable) return base::Status::failure(unreadable_wallet_error(loaded));
        WalletRecord& w = loaded.record;
        // A draw paid with a ticket gets the ticket back, silver or mystic by the note; otherwise
        // the copper comes back. Either stops at its type's maximum instead of wrapping to a small
        // number.
        if (n.used_ticket) {
          std::uint32_t& tickets = n.silver ? w.fish_silver_tickets : w.fish_mystic_tickets;
          if (tickets < kU32Max) tickets += 1;
        } else {
          w.copper = n.cost_copper > kU64Max - w.copper ? kU64Max : w.copper + n.cost_copper;
          // A silver draw paid in copper also takes one off the count of starter draws. The check
          // for zero matters because the count is unsigned and would wrap to 4294967295.
          if (n.silver && w.starter_fish_draws > 0) w.starter_fish_draws -= 1;
        }
        return base::Status::success();
      },
      ops);
}

// One note found at start; answers the line to write, or the failure that
// keeps the note for the next start.
base::Result<std::string> settle_note(SettlementPair& pair, closed_vault::ClosedVault& vault,
                                      const fs::path& sync_folder, const SettlementCalls& calls) {
  using Out = base::Result<std::string>;
  const SettlementNote& note = pair.note;
  const std::string what = std::string(note.kind == SettlementKind::ink_draw ? "an ink draw" : "typing paid") +
                           " left unfinished when the program stopped (" + note.id + ")";
  const std::optional<bool> changed = wallet_changed(note, sync_folder);
  // Not knowing must not be taken for "not paid" or "paid": the failure keeps the note, and the
  // question is asked again at the next start.
  if (!changed) return Out::failure("the sync folder cannot be looked at");
  if (note.step == SettlementStep::refund && *changed) return what + ": its payment had been given back";
  if (note.step == SettlementStep::pay && !*changed) return what + ": nothing had been paid";
  // Two cases get this far: a payment that did change the wallet, and a refund that did not yet.
  // Only the payment depends on the vault; an unfinished refund goes straight on to giving the
  // payment back.
  if (note.step == SettlementStep::pay) {
    std::string why;
    const std::optional<bool> saved = vault_saved(vault, note, why);
    if (!saved) return Out::failure("the vault cannot be read: " + why);
    if (*saved) return what + ": it had been completed";
  }
  if (note.kind == SettlementKind::ink_draw) {
    if (auto refunded = refund_ink_payment_noted(pair, sync_folder, calls); !refunded)
      return Out::failure(refunded.error());
    return what + ": its payment was given back";
  }
  // The note holds no day, so the keys are credited under the day of this start.
  auto day = calls.utc_day();
  if (!day) return Out::failure(day.error());
  // The hook notes the vault revision before this save too. If the program stops again right after
  // it, the next start sees that the vault moved on and does not credit the keys a second time.
  auto credited = calls.credit_keys(vault, note.keys, day.value(), noting_vault_save(pair));
  if (!credited) return Out::failure(credited.error());
  return what + ": its " + std::to_string(note.keys) + " keys were credited to the vault";
}

void settle_kind(closed_vault::ClosedVault& vault, SettlementKind kind,
                 const std::optional<std::filesystem::path>& sync_folder, const SettlementCalls& calls) {
  auto path = settlement_note_path(vault, kind);
  if (!path) return;
  auto lock = lock_settlement(kind);
  auto text = platform::read_file_limited(*path, kSettlementNoteMaxBytes, {.follow_links = false});
  if (text && !text.value()) return;
  // A failed read, a failed parse and a note of the wrong kind all end as one failed result, so
  // the branch below handles them alike: the file is moved aside where possible and no settlement
  // is tried.
  auto note = text ? parse_settlement_note(**text) : base::Result<SettlementNote>::failure(text.error());
  if (note && note->kind != kind) note = base::Result<SettlementNote>::failure("a note of another kind");
  if (!note) {
    auto moved = platform::move_aside_unreadable(*path);
    base::report_error(path->string() + " is not a settlement note (" + note.error() + ") and was " +
                       (moved ? "kept as " + moved->string() : "left as it is: " + moved.error()));
    return;
  }
  // `written` starts as true because the note is already on disk; with false,
  // remove_settlement_note would leave it there.
  SettlementPair pair{vault, std::move(note.value()), true, ""};
  if (!sync_folder) {
    base::report_error(path->string() + " stays for the next start: the sync folder cannot be resolved");
    return;
  }
  auto settled = settle_note(pair, vault, *sync_folder, calls);
  if (!settled) {
    base::report_error(path->string() + " stays for the next start: " + settled.error());
    return;
  }
  // Does nothing after an ink refund, which has already removed the note and cleared `written`.
  remove_settlement_note(pair);
  base::report_error(settled.value());
}

}  // namespace

std::string settlement_note_json(const SettlementNote& n) {
  Json out = Json::object();
  out["v"] = 1;
  out["kind"] = kind_name(n.kind);
  out["id"] = n.id;
  out["step"] = step_name(n.step);
  out["walletTemporary"] = n.wallet_temporary;
  // Written as null, not left out: the parser counts the members, and revision 0 has to stay
  // distinct from no revision.
  out["vaultRevision"] = n.vault_revision ? Json(*n.vault_revision) : Json(nullptr);
  out["silver"] = n.silver;
  out["usedTicket"] = n.used_ticket;
  out["costCopper"] = n.cost_copper;
  out["keys"] = n.keys;
  return base::compact_json(out);
}

base::Result<SettlementNote> parse_settlement_note(std::string_view text) {
  using Out = base::Result<SettlementNote>;
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return Out::failure(reason);
  if (!json->is_object()) return Out::failure("expected an object, got " + base::describe_json(*json));
  if (json->size() != kNoteFields) return Out::failure("expected " + std::to_string(kNoteFields) + " members");
  base::JsonRecord r = base::JsonRecord::of_object(*json);
  SettlementNote n;
  std::uint8_t version = 0;
  r.required("v", base::read_uint8, version);
  r.required("kind", read_kind, n.kind);
  r.required("id", base::read_string, n.id);
  r.required("step", read_step, n.step);
  r.required("walletTemporary", base::read_string, n.wallet_temporary);
  n.vault_revision = r.optional<std::uint64_t>("vaultRevision", base::read_uint64);
  r.required("silver", base::read_boolean, n.silver);
  r.required("usedTicket", base::read_boolean, n.used_ticket);
  r.required("costCopper", base::read_uint64, n.cost_copper);
  r.required("keys", base::read_uint64, n.keys);
  if (r.failed()) return Out::failure(r.error());
  // Checked after the field reads, so a wrong kind of value is reported before a wrong version.
  if (version != 1) return Out::failure("version " + std::to_string(version));
  if (!is_hex_id(n.id)) return Out::failure("`id`: not 32 hex digits");
  if (!is_wallet_temporary_name(n.wallet_temporary)) return Out::failure("`walletTemporary`: not a wallet file");
  return n;
}

SettlementCalls system_settlement_calls() {
  SettlementCalls calls;
  calls.wallet = system_sync_rename_ops();
  calls.draw_ink = [](closed_vault::ClosedVault& vault, std::uint8_t tier, std::uint32_t pick,
                      const closed_vault::BeforeVaultSave& before_save) {
    return brush_vault::draw_ink_in_tier(vault, tier, pick, before_save);
  };
  calls.credit_keys = [](closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day,
                         const closed_vault::BeforeVaultSave& before_save) {
    return brush_vault::credit_typing_to_vault(vault, keys, day, before_save);
  };
  calls.utc_day = [] { return closed_vault::utc_day(); };
  return calls;
}

base::Result<std::filesystem::path> settlement_note_path(const closed_vault::ClosedVault& vault, SettlementKind kind) {
  using Out = base::Result<std::filesystem::path>;
  if (!vault.directory) return Out::failure(vault.directory.error());
  return vault.directory.value() / (kind == SettlementKind::ink_draw ? kInkDrawNoteFile : kTypingNoteFile);
}

std::unique_lock<std::mutex> lock_settlement(SettlementKind kind) {
  return std::unique_lock<std::mutex>(settlement_mutex(kind));
}

// Only prepares the pair in memory; the first note reaches the disk through one of the hooks or a
// refund. None is returned when no random id can be had, and the typing payment then goes ahead
// without a note.
std::optional<SettlementPair> start_settlement(const closed_vault::ClosedVault& vault, SettlementKind kind) {
  std::array<std::uint8_t, kIdBytes> id{};
  if (!platform::fill_random_bytes(id)) return std::nullopt;
  SettlementPair pair{vault, SettlementNote{}, false, ""};
  pair.note.kind = kind;
  pair.note.id = base::hex_lower(id);
  return pair;
}

base::Status write_settlement_note(SettlementPair& pair) {
  auto path = settlement_note_path(pair.vault, pair.note.kind);
  // Without a vault folder there is no vault step to pay for either.
  if (!path) return base::Status::success();
  // Replaces the whole file atomically, so a start finds either the earlier note or the new one.
  // When the write fails, `written` keeps its value, because an earlier note may still be on disk.
  base::Status written =
      platform::write_file_atomically(*path, settlement_note_json(pair.note), platform::LinkPolicy::never_follow);
  if (written) pair.written = true;
  return written;
}

void remove_settlement_note(SettlementPair& pair) {
  auto path = settlement_note_path(pair.vault, pair.note.kind);
  // A pair that wrote nothing must not delete a file at that name. After a failed removal
  // `written` stays true, so a later call tries again.
  if (!path || !pair.written) return;
  if (auto removed = platform::remove_file(*path); !removed)
    base::report_error("the settlement note " + path->string() + " could not be removed: " + removed.error());
  else
    pair.written = false;
}

SyncRenameOps noting_wallet_renames(SettlementPair& pair, const SyncRenameOps& inner,
                                    std::function<void(SettlementNote&)> fill) {
  SyncRenameOps ops = inner;
  // The rename keeps a reference to `pair`, which must stay in place as long as the returned ops
  // are used; `inner` is copied.
  ops.rename = [&pair, inner, fill = std::move(fill)](const fs::path& from, const fs::path& to) {
    // Taken afresh on each try. wallet_rename may call this several times, and putting the note
    // back after a failure lets `fill` start from the same values each time.
    const SettlementNote before = pair.note;
    const bool was_written = pair.written;
    if (fill) fill(pair.note);
    pair.note.wallet_temporary = from.filename().string();
    // The note has to be on disk before the rename. The other way round, a stop between the two
    // would leave a paid wallet with nothing to show for it. In this order a stop before the
    // rename leaves the temporary file in place, which reads as unpaid.
    if (auto noted = write_settlement_note(pair); !noted) {
      pair.error = "the payment's note could not be written: " + noted.error();
      pair.note = before;
      // The rename is not tried, so the wallet stays as it was; the reason is kept in
      // `pair.error`, since an error number alone could not carry it.
      return ECANCELED;
    }
    const int e = inner.rename(from, to);
    if (e != 0) {
      // The wallet did not change: the note is as it was before the try.
      pair.note = before;
      // A note that was there before this try, such as a refund's, is written back as it was; one
      // that this try created is removed.
      if (was_written)
        (void)write_settlement_note(pair);
      else
        remove_settlement_note(pair);
    }
    return e;
  };
  return ops;
}

closed_vault::BeforeVaultSave noting_vault_save(SettlementPair& pair) {
  return [&pair](std::uint64_t replaced_revision) {
    // Without this number vault_saved would answer that the save had not happened, and the next
    // start would give back a payment or credit keys for a step already completed.
    pair.note.vault_revision = replaced_revision;
    if (auto noted = write_settlement_note(pair); !noted)
      return base::Status::failure("the payment's note could not be written: " + noted.error());
    return base::Status::success();
  };
}

base::Status refund_ink_payment_noted(SettlementPair& pair, const std::filesystem::path& folder,
                                      const SettlementCalls& calls) {
  pair.note.step = SettlementStep::refund;
  // The old name belongs to the payment, whose temporary file is gone after its rename. Kept under
  // the refund step, it would make wallet_changed report the refund as already done.
  pair.note.wallet_temporary.clear();
  // A failure here is only reported, because the rename hook writes the note again and cancels the
  // rename if that fails as well.
  if (auto noted = write_settlement_note(pair); !noted)
    base::report_error("the note of an ink draw's refund could not be written: " + noted.error());
  base::Status refunded = give_back_ink_payment(folder, pair.note, noting_wallet_renames(pair, calls.wallet));
  // After a failed refund the note stays with the refund step, so the next start takes it up
  // again.
  if (refunded) remove_settlement_note(pair);
  return refunded;
}

base::Status pay_typing_copper_noted(std::optional<SettlementPair>& pair, const closed_vault::ClosedVault& vault,
                                     const std::filesystem::path& folder, std::uint64_t copper, std::uint64_t now_ms,
                                     const SettlementCalls& calls) {
  // Both typing payments would use the same note file, so the earlier pair and its note go before
  // a new one is started.
  if (pair) remove_settlement_note(*pair);
  pair.reset();
  auto started = start_settlement(vault, SettlementKind::typing);
  if (!started) return credit_typing_copper(folder, copper, now_ms, calls.wallet);
  pair.emplace(std::move(*started));
  // The copper amount also serves as the number of keys: 120 copper paid here means 120 keys to
  // credit if the vault step is not reached.
  pair->note.keys = copper;
  base::Status paid = credit_typing_copper(folder, copper, now_ms, noting_wallet_renames(*pair, calls.wallet));
  // The note's own error says more than the cancelled rename that it caused, so it is answered
  // first.
  if (!paid && !pair->error.empty()) return base::Status::failure(pair->error);
  // Nothing is on disk when the vault has no directory or a failed rename took its note away;
  // without a pair, credit_typing_keys_noted credits without a hook.
  if (!pair->written) pair.reset();
  return paid;
}

base::Result<bool> credit_typing_keys_noted(std::optional<SettlementPair>& pair, closed_vault::ClosedVault& vault,
                                            std::uint64_t keys, std::uint64_t day, const SettlementCalls& calls) {
  if (!pair) return calls.credit_keys(vault, keys, day, {});
  auto credited = calls.credit_keys(vault, keys, day, noting_vault_save(*pair));
  // Whatever the vault answered, the presses are the writer's again: a
  // failure keeps them for its next cycle.
  remove_settlement_note(*pair);
  pair.reset();
  return credited;
}

void remove_stale_settlement_temporaries(const closed_vault::ClosedVault& vault) {
  if (!vault.directory) return;
  const std::string_view targets[] = {kInkDrawNoteFile, kTypingNoteFile};
  platform::remove_stale_temporary_files(vault.directory.value(), targets);
}

// The kinds are settled one after the other, each under its own lock, and a note that has to stay
// for one does not hold up the other.
void settle_pending_pairs(closed_vault::ClosedVault& vault, const std::optional<std::filesystem::path>& sync_folder,
                          const SettlementCalls& calls) {
  settle_kind(vault, SettlementKind::ink_draw, sync_folder, calls);
  settle_kind(vault, SettlementKind::typing, sync_folder, calls);
}

}  // namespace catlink
