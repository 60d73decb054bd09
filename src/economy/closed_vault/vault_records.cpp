/*
 * Turns the vault's records into JSON and back. Loading goes from text through a strict parse to
 * one reader per record, and a failure is passed up as an error in place of a half-filled cache.
 * Saving mirrors this with one writer per record, ending in compact text. Readers and writers are
 * tied only by the member names spelled out in both, so a name has to change on both sides
 * together. The state view is only written here, never read back.
 */
#include "economy/closed_vault/vault_records.hpp"

#include <cmath>
#include <utility>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"

namespace closed_vault {

namespace {

using base::Json;

template <class T>
using R = base::Result<T>;

// The number given to `open` matches the members read, and each read has its own slot from 0 up: 3
// members here, slots 0, 1 and 2. A new member needs a new slot and a higher count. The reads are
// not checked one by one; `finish_record` takes the record and settles whether `out` or a failure
// is answered.
R<Fish> read_fish(const Json& v) {
  auto record = base::JsonRecord::open(v, 3);
  if (!record) return R<Fish>::failure(record.error());
  Fish out;
  record->required(0, "id", base::read_string, out.id);
  record->required(1, "speciesId", base::read_string, out.species_id);
  record->required(2, "variantId", base::read_string, out.variant_id);
  return base::finish_record(*record, std::move(out));
}

R<std::vector<Fish>> read_fish_list(const Json& v) { return base::read_list<Fish>(v, read_fish); }

R<std::vector<std::string>> read_string_list(const Json& v) {
  return base::read_list<std::string>(v, base::read_string);
}

R<std::array<std::uint64_t, 3>> read_pity(const Json& v) {
  using Pity = std::array<std::uint64_t, 3>;
  auto list = base::read_list<std::uint64_t>(v, base::read_uint64);
  if (!list) return R<Pity>::failure(list.error());
  // The length has to be checked before the three elements are indexed. A stored [4, 0] fails here
  // with "expected three integers, got 2".
  if (list->size() != 3) return R<Pity>::failure("expected three integers, got " + std::to_string(list->size()));
  return Pity{(*list)[0], (*list)[1], (*list)[2]};
}

// All ten members are required, so a snapshot lacking one is refused as a whole. The signature is
// carried along as text; checking it is not this reader's work.
R<Snapshot> read_snapshot(const Json& v) {
  auto record = base::JsonRecord::open(v, 10);
  if (!record) return R<Snapshot>::failure(record.error());
  Snapshot out;
  record->required(0, "accountId", base::read_string, out.account_id);
  record->required(1, "revision", base::read_uint64, out.revision);
  record->required(2, "issuedAt", base::read_uint64, out.issued_at);
  record->required(3, "manifestHash", base::read_string, out.manifest_hash);
  record->required(4, "tankId", base::read_string, out.tank_id);
  record->required(5, "coins", base::read_uint64, out.coins);
  record->required(6, "freePacks", base::read_uint64, out.free_packs);
  record->required(7, "typingProgress", base::read_uint64, out.typing_progress);
  record->required(8, "fish", read_fish_list, out.fish);
  record->required(9, "signature", base::read_string, out.signature);
  return base::finish_record(*record, std::move(out));
}

// The required members must be in every stored inventory, while the defaulted ones may be missing,
// so a file written without them still loads. A member added later has to be defaulted too, or the
// files already on disk would stop loading.
R<LocalInventory> read_inventory(const Json& v) {
  // The earlier members "brush_pity", "brush_pity_sr" and "brush_pity_ur"
  // are read past like any other unknown member and never written again.
  auto record = base::JsonRecord::open(v, 23);
  if (!record) return R<LocalInventory>::failure(record.error());
  LocalInventory out;
  record->defaulted(0, "starter_granted", base::read_boolean, out.starter_granted);
  record->defaulted(1, "starter_claimed", base::read_boolean, out.starter_claimed);
  record->defaulted(2, "onboarding_done", base::read_boolean, out.onboarding_done);
  record->required(3, "revision", base::read_uint64, out.revision);
  record->required(4, "day", base::read_uint64, out.day);
  record->required(5, "used_keys", base::read_uint64, out.used_keys);
  record->required(6, "progress", base::read_uint64, out.progress);
  record->required(7, "free_packs", base::read_uint64, out.free_packs);
  record->required(8, "coins", base::read_uint64, out.coins);
  record->required(9, "fish", read_fish_list, out.fish);
  record->required(10, "pity", read_pity, out.pity);
  record->defaulted(11, "brush_packs", base::read_uint64, out.brush_packs);
  record->defaulted(12, "daily_login_day", base::read_string, out.daily_login_day);
  record->defaulted(13, "starter_step", base::read_uint8, out.starter_step);
  record->defaulted(14, "brush_pity_t3", base::read_uint8, out.brush_pity_t3);
  record->defaulted(15, "brush_pity_t5", base::read_uint8, out.brush_pity_t5);
  record->defaulted(16, "brush_pity_t6", base::read_uint8, out.brush_pity_t6);
  record->defaulted(17, "brush_pity_t7", base::read_uint8, out.brush_pity_t7);
  record->defaulted(18, "unlocked_inks", read_string_list, out.unlocked_inks);
  record->defaulted(19, "brush_ink", base::read_number_map, out.brush_ink);
  record->defaulted(20, "ink_consumed", base::read_number_map, out.ink_consumed);
  record->defaulted(21, "brush_bag_migrated", base::read_boolean, out.brush_bag_migrated);
  record->defaulted(22, "typing_packs_earned", base::read_uint64, out.typing_packs_earned);
  return base::finish_record(*record, std::move(out));
}

Json fish_json(const Fish& fish) {
  return Json{{"id", fish.id}, {"speciesId", fish.species_id}, {"variantId", fish.variant_id}};
}

Json fish_list_json(const std::vector<Fish>& fish) {
  // Starts as an array, not as a bare Json value, so that an empty list is written as [] and not
  // as null; the readers require "fish" to be a list.
  Json list = Json::array();
  for (const auto& f : fish) list.push_back(fish_json(f));
  return list;
}

// JSON has no form for NaN or the infinities (the writer would put null,
// which no reader takes back): such amounts are left out, as loading would
// drop them anyway.
Json amounts_json(const std::map<std::string, double>& amounts) {
  // Made an object from the start, so that no amounts, or none that are finite, give {} and not
  // null.
  Json map = Json::object();
  for (const auto& [name, amount] : amounts) {
    // The whole entry is skipped, not set to 0: amounts of 1.5 for one name and NaN for another
    // leave an object with the first name only.
    if (std::isfinite(amount)) map[name] = amount;
  }
  return map;
}

// Has to write each member that `read_snapshot` requires, under the same camel case name; one left
// out would make the saved file fail its next load.
Json snapshot_json(const Snapshot& s) {
  Json out = Json::object();
  out["accountId"] = s.account_id;
  out["revision"] = s.revision;
  out["issuedAt"] = s.issued_at;
  out["manifestHash"] = s.manifest_hash;
  out["tankId"] = s.tank_id;
  out["coins"] = s.coins;
  out["freePacks"] = s.free_packs;
  out["typingProgress"] = s.typing_progress;
  out["fish"] = fish_list_json(s.fish);
  out["signature"] = s.signature;
  return out;
}

// Writes all 23 members, the defaulted ones included, so an inventory loaded without some of them
// has them in the file after its next save. A name that differs from the reader's fails the next
// load if the member is required, but on a defaulted one it goes unnoticed and the value is lost.
Json inventory_json(const LocalInventory& i) {
  Json out = Json::object();
  out["starter_granted"] = i.starter_granted;
  out["starter_claimed"] = i.starter_claimed;
  out["onboarding_done"] = i.onboarding_done;
  out["revision"] = i.revision;
  out["day"] = i.day;
  out["used_keys"] = i.used_keys;
  out["progress"] = i.progress;
  out["free_packs"] = i.free_packs;
  out["coins"] = i.coins;
  out["fish"] = fish_list_json(i.fish);
  // The order is the one `read_pity` restores by position, and the length must stay three for it
  // to accept the list.
  out["pity"] = Json::array({i.pity[0], i.pity[1], i.pity[2]});
  out["brush_packs"] = i.brush_packs;
  out["daily_login_day"] = i.daily_login_day;
  out["starter_step"] = i.starter_step;
  out["brush_pity_t3"] = i.brush_pity_t3;
  out["brush_pity_t5"] = i.brush_pity_t5;
  out["brush_pity_t6"] = i.brush_pity_t6;
  out["brush_pity_t7"] = i.brush_pity_t7;
  out["unlocked_inks"] = i.unlocked_inks;
  out["brush_ink"] = amounts_json(i.brush_ink);
  out["ink_consumed"] = amounts_json(i.ink_consumed);
  out["brush_bag_migrated"] = i.brush_bag_migrated;
  out["typing_packs_earned"] = i.typing_packs_earned;
  return out;
}

}  // namespace

// An absent snapshot is written as null and an absent inventory is left out. A cache with neither
// gives {"snapshot":null}, which `parse_cache_json` reads back as a cache with neither.
std::string write_cache_json(const Cache& cache) {
  Json out = Json::object();
  out["snapshot"] = cache.snapshot ? snapshot_json(*cache.snapshot) : Json(nullptr);
  if (cache.offline) out["offline"] = inventory_json(*cache.offline);
  return base::compact_json(out);
}

// Works in two stages: text the strict parser refuses fails with the parser's reason, and only
// then are the members read from the parsed value.
base::Result<Cache> parse_cache_json(std::string_view text) {
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return R<Cache>::failure(reason);
  auto record = base::JsonRecord::open(*json, 2);
  if (!record) return R<Cache>::failure(record.error());
  Cache cache;
  // Both members are optional; null is the same as absent.
  cache.snapshot = record->optional<Snapshot>(0, "snapshot", read_snapshot);
  cache.offline = record->optional<LocalInventory>(1, "offline", read_inventory);
  return base::finish_record(*record, std::move(cache));
}

// Fish here carry rarity and effects beside their ids, and their members are in snake case, unlike
// the "speciesId" and "variantId" of the stored form, so `read_fish` cannot read them back.
base::Json vault_state_view_json(const VaultStateView& view) {
  Json fish = Json::array();
  for (const auto& f : view.fish) {
    fish.push_back(Json{{"id", f.id},
                        {"species_id", f.species_id},
                        {"variant_id", f.variant_id},
                        {"rarity", f.rarity},
                        {"vfx", f.vfx},
                        {"variant_effect", f.variant_effect}});
  }
  Json out = Json::object();
  // The finished array is moved in, which spares a copy of the whole list; `fish` is not used
  // after this.
  out["fish"] = std::move(fish);
  out["typing_progress"] = view.typing_progress;
  out["typing_target"] = view.typing_target;
  out["free_packs"] = view.free_packs;
  out["coins"] = view.coins;
  out["tank_id"] = view.tank_id;
  out["sandbox_enabled"] = view.sandbox_enabled;
  out["onboarding_done"] = view.onboarding_done;
  out["starter_available"] = view.starter_available;
  out["starter_step"] = view.starter_step;
  out["daily_login_day"] = view.daily_login_day;
  out["daily_login_claimed"] = view.daily_login_claimed;
  out["pity_t3"] = view.pity_t3;
  out["pity_t5"] = view.pity_t5;
  out["pity_t6"] = view.pity_t6;
  out["pity_t7"] = view.pity_t7;
  out["unlocked_inks"] = view.unlocked_inks;
  out["brush_packs"] = view.brush_packs;
  out["brush_ink"] = view.brush_ink;
  out["ink_consumed"] = view.ink_consumed;
  out["brush_bag_migrated"] = view.brush_bag_migrated;
  out["manifest_hash"] = view.manifest_hash;
  return out;
}

}  // namespace closed_vault
