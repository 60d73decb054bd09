#pragma once
// The pack rules the host reads from the pages' own ink catalog module, and
// the ink lookups every vault operation goes through. Start-up hands over
// the module's text; the rules are read from it on first use.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace brush_vault {

inline constexpr const char* kInkCatalogAsset = "/fish-lab/ink-catalog.js";
inline constexpr std::string_view kInkRulesBegin = "/* INK_RULES_BEGIN */";
inline constexpr std::string_view kInkRulesEnd = "/* INK_RULES_END */";

struct PityRules {
  std::uint8_t t3 = 0;
  std::uint8_t t5 = 0;
  std::uint8_t t6 = 0;
  std::uint8_t t6_soft_start = 0;      // "t6SoftStart"
  std::uint32_t t6_soft_step_bps = 0;  // "t6SoftStepBps"
  std::uint8_t t7 = 0;
};

struct Ink {
  std::string id;
  std::uint8_t tier = 0;
};

// Only the members the host uses; every other key of the block is skipped.
struct InkRules {
  double bottle_capacity = 0;
  std::optional<std::uint8_t> max_active_tier;  // absent: every tier
  std::array<std::uint32_t, 7> tier_weights{};  // tiers 1..7
  PityRules pity;
  std::array<std::uint8_t, 2> starter_tiers{};
  std::uint32_t unowned_weight_multiplier = 0;
  std::map<std::string, std::string> legacy_map;  // earlier name -> ink id
  std::vector<Ink> inks;                          // catalog order
};

// The JSON object between the markers, or "ink table start" / "ink table end".
base::Result<std::string_view> cut_ink_rules_block(std::string_view module_text);

// The rules of a whole module text; the failure names what is wrong.
base::Result<InkRules> parse_ink_rules(std::string_view module_text);

// Once, at start-up, before any vault operation: the text of the catalog
// module the pages load (kInkCatalogAsset). A second call is a fault.
void provide_ink_catalog_module(std::string module_text);

// The rules of the provided module text; a broken one ends the program with
// "ink table start", "ink table end" or "valid ink rules". Reading them
// before the text was provided is a fault.
InkRules load_ink_rules();

// Built once, on first use, from any thread.
const InkRules& ink_rules();

// The highest tier a pack may yield: 1 for 0, at most 7, 7 when absent.
std::uint8_t effective_max_tier(const InkRules& rules);

// The ink of a catalog id or an earlier name (matched exactly), or nullptr.
const Ink* canonical_ink_id(const InkRules& rules, std::string_view name);
const Ink* canonical_ink_id(std::string_view name);

// The catalog id of an ink id or an earlier name, or nullptr: the lookup the
// vault's inventory normalisation is handed.
const std::string* catalog_ink_id(std::string_view name);

struct TierInk {
  const Ink* ink = nullptr;
  bool is_new = false;       // not among the owned inks
  std::uint32_t weight = 0;  // 1 when owned, the unowned multiplier when not
};

// The inks of `tier` in catalog order, weighted for a user who owns `owned`.
std::vector<TierInk> next_ink_of_tier(const InkRules& rules, std::uint8_t tier, const std::vector<std::string>& owned);

}  // namespace brush_vault
