/*
 * Cuts a marked JSON block out of the catalog module's text, parses it into InkRules and answers
 * lookups on them. The text is handed over once and kept behind a mutex; the first use of the
 * shared rules parses it, and they stay unchanged afterwards. Parsing reports failures as results,
 * while loading the shared rules ends the program on them. Lookups return pointers into the rules
 * they were given, so those rules must outlive the pointers.
 */
#include "economy/brush_vault/ink_rules.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/fatal.hpp"
#include "base/json.hpp"
#include "base/json_record.hpp"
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

// A list of exactly N items of one kind.
template <std::size_t N, class T, class Kind>
Result<std::array<T, N>> fixed_list(const Json& value, Kind&& kind) {
  auto list = base::read_list<T>(value, kind);
  if (!list) return fail<std::array<T, N>>(list.error());
  // The length is checked before the copy, which would otherwise run past the array or leave its
  // tail at zero.
  if (list->size() != N)
    return fail<std::array<T, N>>("expected " + std::to_string(N) + " values, got " + std::to_string(list->size()));
  std::array<T, N> out{};
  std::copy(list->begin(), list->end(), out.begin());
  return out;
}

Result<std::array<std::uint32_t, 7>> read_tier_weights(const Json& value) {
  return fixed_list<7, std::uint32_t>(value, base::read_uint32);
}

Result<std::array<std::uint8_t, 2>> read_starter_tiers(const Json& value) {
  return fixed_list<2, std::uint8_t>(value, base::read_uint8);
}

// Every threshold is required: a missing one must not quietly stay 0, which pity_floor would treat
// as due on every pack.
Result<PityRules> read_pity(const Json& value) {
  if (!value.is_object()) return fail<PityRules>("expected an object, got " + base::describe_json(value));
  auto record = base::JsonRecord::of_object(value);
  PityRules p;
  record.required("t3", base::read_uint8, p.t3);
  record.required("t5", base::read_uint8, p.t5);
  record.required("t6", base::read_uint8, p.t6);
  record.required("t6SoftStart", base::read_uint8, p.t6_soft_start);
  record.required("t6SoftStepBps", base::read_uint32, p.t6_soft_step_bps);
  record.required("t7", base::read_uint8, p.t7);
  return base::finish_record(record, p);
}

Result<Ink> read_ink(const Json& value) {
  if (!value.is_object()) return fail<Ink>("expected an ink object, got " + base::describe_json(value));
  auto record = base::JsonRecord::of_object(value);
  Ink ink;
  record.required("id", base::read_string, ink.id);
  record.required("tier", base::read_uint8, ink.tier);
  return base::finish_record(record, std::move(ink));
}

Result<std::vector<Ink>> read_inks(const Json& value) { return base::read_list<Ink>(value, read_ink); }

Result<std::map<std::string, std::string>> read_legacy_map(const Json& value) {
  using Map = std::map<std::string, std::string>;
  if (!value.is_object()) return fail<Map>("expected an object, got " + base::describe_json(value));
  Map out;
  for (const auto& [name, id] : value.items()) {
    auto text = base::read_string(id);
    // Prefixes the entry's name so the failure shows which mapping is at fault.
    if (!text) return fail<Map>("`" + name + "`: " + text.error());
    out.emplace(name, std::move(text.value()));
  }
  return out;
}

// Reads the block with a strict parser, then collects the members through one record, which
// finish_record turns into the rules or a failure. Only maxActiveTier may be absent.
Result<InkRules> parse_block(std::string_view block) {
  std::string reason;
  std::optional<Json> parsed = base::parse_strict_json(block, &reason);
  if (!parsed) return fail<InkRules>(reason);
  const Json& json = *parsed;
  if (!json.is_object()) return fail<InkRules>("the ink rules are not an object");

  auto record = base::JsonRecord::of_object(json);
  InkRules rules;
  record.required("bottleCapacity", base::read_number, rules.bottle_capacity);
  rules.max_active_tier = record.optional<std::uint8_t>("maxActiveTier", base::read_uint8);  // null: every tier
  record.required("tierWeights", read_tier_weights, rules.tier_weights);
  record.required("pity", read_pity, rules.pity);
  record.required("starterTiers", read_starter_tiers, rules.starter_tiers);
  record.required("unownedWeightMultiplier", base::read_uint32, rules.unowned_weight_multiplier);
  record.required("legacyMap", read_legacy_map, rules.legacy_map);
  record.required("inks", read_inks, rules.inks);
  return base::finish_record(record, std::move(rules));
}

// An unset text means the module was not provided yet, which differs from a provided but empty
// one.
struct ProvidedModule {
  std::mutex mutex;
  std::optional<std::string> text;
};

ProvidedModule& provided_module() {
  // A local static is built on first call, and the language makes that safe across threads.
  static ProvidedModule module;
  return module;
}

}  // namespace

// Returns a view into text, not a copy, so the caller must keep the text alive while using it. The
// end marker is searched only after the start marker, so an earlier one is ignored.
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

// Copies the text under the lock and parses the copy outside it. The local copy must live until
// parsing is done, because block points into it.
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

// The static is initialised by a single thread while others wait, so the text is parsed once and
// later calls only return the reference.
const InkRules& ink_rules() {
  static const InkRules rules = load_ink_rules();
  return rules;
}

// The result stays within 1 to 7 whatever the catalog says: 0 gives 1 and 9 gives 7. Pack code
// relies on this when it compares the maximum with 7.
std::uint8_t effective_max_tier(const InkRules& rules) {
  if (!rules.max_active_tier) return 7;
  if (*rules.max_active_tier == 0) return 1;
  return std::min<std::uint8_t>(*rules.max_active_tier, 7);
}

const Ink* canonical_ink_id(const InkRules& rules, std::string_view name) {
  std::string_view id = name;
  // The earlier names are consulted first, so they win over an equal catalog id. The mapping is
  // followed one step only, and its target must itself be in the catalog or the result is nullptr.
  if (auto it = rules.legacy_map.find(std::string(name)); it != rules.legacy_map.end()) id = it->second;
  for (const Ink& ink : rules.inks)
    if (ink.id == id) return &ink;
  return nullptr;
}

const Ink* canonical_ink_id(std::string_view name) { return canonical_ink_id(ink_rules(), name); }

// The pointer refers to the shared rules, so it stays valid after the call.
const std::string* catalog_ink_id(std::string_view name) {
  const Ink* ink = canonical_ink_id(name);
  return ink ? &ink->id : nullptr;
}

// Owned inks stay in the list, so a complete collection still yields ink. With a multiplier of 3,
// one owned and one new ink weigh 1 and 3, giving the new one three chances in four. The entries
// point into rules.inks.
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
