#include "economy/closed_vault/vault_records.hpp"

#include <cmath>
#include <limits>
#include <type_traits>

#include "base/strict_json.hpp"

namespace closed_vault {

namespace {

using base::Json;

template <class T>
using R = base::Result<T>;

// One record in object form (members by name, others ignored) or in
// field-order array form (members by position; missing trailing members
// count as absent, extra elements are an error).
class RecordReader {
 public:
  static R<RecordReader> open(const Json& value, std::size_t field_count, const char* record) {
    if (value.is_array() && value.size() > field_count)
      return R<RecordReader>::failure(std::string("too many elements for ") + record);
    if (!value.is_object() && !value.is_array())
      return R<RecordReader>::failure(std::string("expected an object or array for ") + record);
    return RecordReader(value);
  }
  // The member, or nullptr when absent.
  const Json* field(std::size_t index, const char* name) const {
    if (value_->is_array()) return index < value_->size() ? &(*value_)[index] : nullptr;
    auto it = value_->find(name);
    return it == value_->end() ? nullptr : &*it;
  }

 private:
  explicit RecordReader(const Json& value) : value_(&value) {}
  const Json* value_;
};

std::string missing(const char* name) { return std::string("missing field `") + name + "`"; }
std::string wrong(const char* name, const char* expected) {
  return std::string("invalid type for `") + name + "`: expected " + expected;
}

// Readers for one member: write into `out`, or answer the error.
std::optional<std::string> read_value(const Json& v, const char* name, bool& out) {
  if (!v.is_boolean()) return wrong(name, "a boolean");
  out = v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> read_value(const Json& v, const char* name, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return std::nullopt;
  }
  if (v.is_number_integer() && v.get<std::int64_t>() == 0) {  // "-0"
    out = 0;
    return std::nullopt;
  }
  return wrong(name, "an unsigned 64-bit integer");
}

std::optional<std::string> read_value(const Json& v, const char* name, std::uint8_t& out) {
  std::uint64_t wide = 0;
  if (read_value(v, name, wide) || wide > std::numeric_limits<std::uint8_t>::max())
    return wrong(name, "an integer from 0 to 255");
  out = static_cast<std::uint8_t>(wide);
  return std::nullopt;
}

std::optional<std::string> read_value(const Json& v, const char* name, std::string& out) {
  if (!v.is_string()) return wrong(name, "a string");
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_value(const Json& v, const char* name, double& out) {
  if (!v.is_number()) return wrong(name, "a number");
  out = v.get<double>();
  return std::nullopt;
}

R<Fish> read_fish(const Json& v);

std::optional<std::string> read_value(const Json& v, const char* name, Fish& out) {
  auto fish = read_fish(v);
  if (!fish) return std::string("in `") + name + "`: " + fish.error();
  out = std::move(fish.value());
  return std::nullopt;
}

template <class T>
std::optional<std::string> read_value(const Json& v, const char* name, std::vector<T>& out) {
  if (!v.is_array()) return wrong(name, "a list");
  out.clear();
  for (const auto& element : v) {
    T item{};
    if (auto error = read_value(element, name, item)) return error;
    out.push_back(std::move(item));
  }
  return std::nullopt;
}

std::optional<std::string> read_value(const Json& v, const char* name, std::array<std::uint64_t, 3>& out) {
  if (!v.is_array() || v.size() != out.size()) return wrong(name, "a list of three integers");
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (auto error = read_value(v[i], name, out[i])) return error;
  }
  return std::nullopt;
}

std::optional<std::string> read_value(const Json& v, const char* name, std::map<std::string, double>& out) {
  if (!v.is_object()) return wrong(name, "a map of numbers");
  out.clear();
  for (const auto& [key, amount] : v.items()) {
    double value = 0;
    if (auto error = read_value(amount, name, value)) return error;
    out.emplace(key, value);
  }
  return std::nullopt;
}

// A member that must be present.
template <class T>
std::optional<std::string> required(const RecordReader& reader, std::size_t index, const char* name, T& out) {
  const Json* v = reader.field(index, name);
  if (!v) return missing(name);
  return read_value(*v, name, out);
}

// A member that keeps its default when absent.
template <class T>
std::optional<std::string> defaulted(const RecordReader& reader, std::size_t index, const char* name, T& out) {
  const Json* v = reader.field(index, name);
  if (!v) return std::nullopt;
  return read_value(*v, name, out);
}

#define MAREVO_READ(kind, index, name, field)                   \
  if (auto error = kind(*reader, index, name, field); error) \
    return R<std::remove_reference_t<decltype(out)>>::failure(*error);

R<Fish> read_fish(const Json& v) {
  auto reader = RecordReader::open(v, 3, "Fish");
  if (!reader) return R<Fish>::failure(reader.error());
  Fish out;
  MAREVO_READ(required, 0, "id", out.id)
  MAREVO_READ(required, 1, "speciesId", out.species_id)
  MAREVO_READ(required, 2, "variantId", out.variant_id)
  return out;
}

R<Snapshot> read_snapshot(const Json& v) {
  auto reader = RecordReader::open(v, 10, "Snapshot");
  if (!reader) return R<Snapshot>::failure(reader.error());
  Snapshot out;
  MAREVO_READ(required, 0, "accountId", out.account_id)
  MAREVO_READ(required, 1, "revision", out.revision)
  MAREVO_READ(required, 2, "issuedAt", out.issued_at)
  MAREVO_READ(required, 3, "manifestHash", out.manifest_hash)
  MAREVO_READ(required, 4, "tankId", out.tank_id)
  MAREVO_READ(required, 5, "coins", out.coins)
  MAREVO_READ(required, 6, "freePacks", out.free_packs)
  MAREVO_READ(required, 7, "typingProgress", out.typing_progress)
  MAREVO_READ(required, 8, "fish", out.fish)
  MAREVO_READ(required, 9, "signature", out.signature)
  return out;
}

R<LocalInventory> read_inventory(const Json& v) {
  // The earlier members "brush_pity", "brush_pity_sr" and "brush_pity_ur"
  // are read past like any other unknown member and never written again.
  auto reader = RecordReader::open(v, 23, "LocalInventory");
  if (!reader) return R<LocalInventory>::failure(reader.error());
  LocalInventory out;
  MAREVO_READ(defaulted, 0, "starter_granted", out.starter_granted)
  MAREVO_READ(defaulted, 1, "starter_claimed", out.starter_claimed)
  MAREVO_READ(defaulted, 2, "onboarding_done", out.onboarding_done)
  MAREVO_READ(required, 3, "revision", out.revision)
  MAREVO_READ(required, 4, "day", out.day)
  MAREVO_READ(required, 5, "used_keys", out.used_keys)
  MAREVO_READ(required, 6, "progress", out.progress)
  MAREVO_READ(required, 7, "free_packs", out.free_packs)
  MAREVO_READ(required, 8, "coins", out.coins)
  MAREVO_READ(required, 9, "fish", out.fish)
  MAREVO_READ(required, 10, "pity", out.pity)
  MAREVO_READ(defaulted, 11, "brush_packs", out.brush_packs)
  MAREVO_READ(defaulted, 12, "daily_login_day", out.daily_login_day)
  MAREVO_READ(defaulted, 13, "starter_step", out.starter_step)
  MAREVO_READ(defaulted, 14, "brush_pity_t3", out.brush_pity_t3)
  MAREVO_READ(defaulted, 15, "brush_pity_t5", out.brush_pity_t5)
  MAREVO_READ(defaulted, 16, "brush_pity_t6", out.brush_pity_t6)
  MAREVO_READ(defaulted, 17, "brush_pity_t7", out.brush_pity_t7)
  MAREVO_READ(defaulted, 18, "unlocked_inks", out.unlocked_inks)
  MAREVO_READ(defaulted, 19, "brush_ink", out.brush_ink)
  MAREVO_READ(defaulted, 20, "ink_consumed", out.ink_consumed)
  MAREVO_READ(defaulted, 21, "brush_bag_migrated", out.brush_bag_migrated)
  MAREVO_READ(defaulted, 22, "typing_packs_earned", out.typing_packs_earned)
  return out;
}

#undef MAREVO_READ

Json fish_json(const Fish& fish) {
  return Json{{"id", fish.id}, {"speciesId", fish.species_id}, {"variantId", fish.variant_id}};
}

Json fish_list_json(const std::vector<Fish>& fish) {
  Json list = Json::array();
  for (const auto& f : fish) list.push_back(fish_json(f));
  return list;
}

// JSON has no form for NaN or the infinities (the writer would put null,
// which no reader takes back): such amounts are left out, as loading would
// drop them anyway.
Json amounts_json(const std::map<std::string, double>& amounts) {
  Json map = Json::object();
  for (const auto& [name, amount] : amounts) {
    if (std::isfinite(amount)) map[name] = amount;
  }
  return map;
}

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

std::string write_cache_json(const Cache& cache) {
  Json out = Json::object();
  out["snapshot"] = cache.snapshot ? snapshot_json(*cache.snapshot) : Json(nullptr);
  if (cache.offline) out["offline"] = inventory_json(*cache.offline);
  return base::compact_json(out);
}

base::Result<Cache> parse_cache_json(std::string_view text) {
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return R<Cache>::failure(reason);
  auto reader = RecordReader::open(*json, 2, "Cache");
  if (!reader) return R<Cache>::failure(reader.error());
  Cache cache;
  // Both members are optional; null is the same as absent.
  if (const Json* s = reader->field(0, "snapshot"); s && !s->is_null()) {
    auto snapshot = read_snapshot(*s);
    if (!snapshot) return R<Cache>::failure("in `snapshot`: " + snapshot.error());
    cache.snapshot = std::move(snapshot.value());
  }
  if (const Json* o = reader->field(1, "offline"); o && !o->is_null()) {
    auto inventory = read_inventory(*o);
    if (!inventory) return R<Cache>::failure("in `offline`: " + inventory.error());
    cache.offline = std::move(inventory.value());
  }
  return cache;
}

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
