#include "economy/brush_vault/ink_rules.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "base/fatal.hpp"
#include "base/json.hpp"
#include "base/strict_json.hpp"

namespace brush_vault {
namespace {

using base::Json;

template <class T>
using Result = base::Result<T>;

template <class T>
Result<T> fail(const std::string& error) {
  return Result<T>::failure(error);
}

const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A JSON integer within 0..max; fractions (even 1.0) are refused.
Result<std::uint64_t> unsigned_of(const Json* value, const std::string& what, std::uint64_t max) {
  if (!value) return fail<std::uint64_t>("missing " + what);
  if (!value->is_number_integer()) return fail<std::uint64_t>(what + " is not an unsigned integer");
  if (value->is_number_unsigned()) {
    const auto v = value->get<std::uint64_t>();
    if (v <= max) return v;
  }
  return fail<std::uint64_t>(what + " is out of range");
}

template <class T>
Result<T> unsigned_member(const Json& object, const char* key, const std::string& where = "") {
  auto v = unsigned_of(member(object, key), where + key, std::numeric_limits<T>::max());
  if (!v) return fail<T>(v.error());
  return static_cast<T>(v.value());
}

template <std::size_t N, class T>
Result<std::array<T, N>> unsigned_list(const Json& object, const char* key) {
  const Json* list = member(object, key);
  if (!list || !list->is_array()) return fail<std::array<T, N>>(std::string(key) + " is not a list");
  if (list->size() != N) return fail<std::array<T, N>>(std::string(key) + " must hold " + std::to_string(N) + " values");
  std::array<T, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto v = unsigned_of(&(*list)[i], std::string(key) + "[" + std::to_string(i) + "]", std::numeric_limits<T>::max());
    if (!v) return fail<std::array<T, N>>(v.error());
    out[i] = static_cast<T>(v.value());
  }
  return out;
}

// Reads one unsigned member into `out`; false leaves the reason in `error`.
template <class T>
bool read_into(const Json& object, const char* key, T& out, std::string& error, const std::string& where = "") {
  auto v = unsigned_member<T>(object, key, where);
  if (!v) {
    error = v.error();
    return false;
  }
  out = v.value();
  return true;
}

Result<PityRules> parse_pity(const Json* pity) {
  if (!pity || !pity->is_object()) return fail<PityRules>("pity is not an object");
  PityRules p;
  std::string error;
  const bool ok = read_into(*pity, "t3", p.t3, error, "pity.") && read_into(*pity, "t5", p.t5, error, "pity.") &&
                  read_into(*pity, "t6", p.t6, error, "pity.") &&
                  read_into(*pity, "t6SoftStart", p.t6_soft_start, error, "pity.") &&
                  read_into(*pity, "t6SoftStepBps", p.t6_soft_step_bps, error, "pity.") &&
                  read_into(*pity, "t7", p.t7, error, "pity.");
  if (!ok) return fail<PityRules>(error);
  return p;
}

Result<std::vector<Ink>> parse_inks(const Json* inks) {
  if (!inks || !inks->is_array()) return fail<std::vector<Ink>>("inks is not a list");
  std::vector<Ink> out;
  for (const Json& entry : *inks) {
    if (!entry.is_object()) return fail<std::vector<Ink>>("an ink is not an object");
    const Json* id = member(entry, "id");
    if (!id || !id->is_string()) return fail<std::vector<Ink>>("an ink has no string id");
    auto tier = unsigned_member<std::uint8_t>(entry, "tier", id->get<std::string>() + ".");
    if (!tier) return fail<std::vector<Ink>>(tier.error());
    out.push_back({id->get<std::string>(), tier.value()});
  }
  return out;
}

Result<std::map<std::string, std::string>> parse_legacy_map(const Json* map) {
  using Map = std::map<std::string, std::string>;
  if (!map || !map->is_object()) return fail<Map>("legacyMap is not an object");
  Map out;
  for (const auto& [name, id] : map->items()) {
    if (!id.is_string()) return fail<Map>("legacyMap." + name + " is not a string");
    out.emplace(name, id.get<std::string>());
  }
  return out;
}

Result<InkRules> parse_block(std::string_view block) {
  std::string reason;
  std::optional<Json> parsed = base::parse_strict_json(block, &reason);
  if (!parsed) return fail<InkRules>(reason);
  const Json& json = *parsed;
  if (!json.is_object()) return fail<InkRules>("the ink rules are not an object");

  InkRules rules;
  const Json* capacity = member(json, "bottleCapacity");
  if (!capacity || !capacity->is_number()) return fail<InkRules>("bottleCapacity is not a number");
  rules.bottle_capacity = capacity->get<double>();
  // null reads as absent, like a missing member.
  if (const Json* max_tier = member(json, "maxActiveTier"); max_tier && !max_tier->is_null()) {
    auto max = unsigned_member<std::uint8_t>(json, "maxActiveTier");
    if (!max) return fail<InkRules>(max.error());
    rules.max_active_tier = max.value();
  }
  auto weights = unsigned_list<7, std::uint32_t>(json, "tierWeights");
  if (!weights) return fail<InkRules>(weights.error());
  rules.tier_weights = weights.value();
  auto pity = parse_pity(member(json, "pity"));
  if (!pity) return fail<InkRules>(pity.error());
  rules.pity = pity.value();
  auto starters = unsigned_list<2, std::uint8_t>(json, "starterTiers");
  if (!starters) return fail<InkRules>(starters.error());
  rules.starter_tiers = starters.value();
  auto multiplier = unsigned_member<std::uint32_t>(json, "unownedWeightMultiplier");
  if (!multiplier) return fail<InkRules>(multiplier.error());
  rules.unowned_weight_multiplier = multiplier.value();
  auto legacy = parse_legacy_map(member(json, "legacyMap"));
  if (!legacy) return fail<InkRules>(legacy.error());
  rules.legacy_map = std::move(legacy.value());
  auto inks = parse_inks(member(json, "inks"));
  if (!inks) return fail<InkRules>(inks.error());
  rules.inks = std::move(inks.value());
  return rules;
}

struct ProvidedModule {
  std::mutex mutex;
  std::optional<std::string> text;
};

ProvidedModule& provided_module() {
  static ProvidedModule module;
  return module;
}

}  // namespace

Result<std::string_view> cut_ink_rules_block(std::string_view text) {
  const std::size_t begin = text.find(kInkRulesBegin);
  if (begin == std::string_view::npos) return fail<std::string_view>("ink table start");
  const std::string_view rest = text.substr(begin + kInkRulesBegin.size());
  const std::size_t end = rest.find(kInkRulesEnd);
  if (end == std::string_view::npos) return fail<std::string_view>("ink table end");
  return rest.substr(0, end);
}

Result<InkRules> parse_ink_rules(std::string_view module_text) {
  auto block = cut_ink_rules_block(module_text);
  if (!block) return fail<InkRules>(block.error());
  return parse_block(block.value());
}

void provide_ink_catalog_module(std::string module_text) {
  ProvidedModule& module = provided_module();
  std::lock_guard<std::mutex> g(module.mutex);
  if (module.text) base::fatal("the ink catalog module was provided twice");
  module.text = std::move(module_text);
}

InkRules load_ink_rules() {
  std::string text;
  {
    ProvidedModule& module = provided_module();
    std::lock_guard<std::mutex> g(module.mutex);
    if (!module.text) base::fatal("the ink rules were read before the ink catalog module was provided");
    text = *module.text;
  }
  auto block = cut_ink_rules_block(text);
  if (!block) base::fatal(block.error());
  auto rules = parse_block(block.value());
  if (!rules) base::fatal("valid ink rules");
  return std::move(rules.value());
}

const InkRules& ink_rules() {
  static const InkRules rules = load_ink_rules();
  return rules;
}

std::uint8_t effective_max_tier(const InkRules& rules) {
  if (!rules.max_active_tier) return 7;
  if (*rules.max_active_tier == 0) return 1;
  return std::min<std::uint8_t>(*rules.max_active_tier, 7);
}

const Ink* canonical_ink_id(const InkRules& rules, std::string_view name) {
  std::string_view id = name;
  if (auto it = rules.legacy_map.find(std::string(name)); it != rules.legacy_map.end()) id = it->second;
  for (const Ink& ink : rules.inks)
    if (ink.id == id) return &ink;
  return nullptr;
}

const Ink* canonical_ink_id(std::string_view name) { return canonical_ink_id(ink_rules(), name); }

const std::string* catalog_ink_id(std::string_view name) {
  const Ink* ink = canonical_ink_id(name);
  return ink ? &ink->id : nullptr;
}

std::vector<TierInk> next_ink_of_tier(const InkRules& rules, std::uint8_t tier, const std::vector<std::string>& owned) {
  std::vector<TierInk> out;
  for (const Ink& ink : rules.inks) {
    if (ink.tier != tier) continue;
    const bool is_new = std::find(owned.begin(), owned.end(), ink.id) == owned.end();
    out.push_back({&ink, is_new, is_new ? rules.unowned_weight_multiplier : 1u});
  }
  return out;
}

}  // namespace brush_vault
