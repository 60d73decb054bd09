#pragma once
// Every change the pages make to the ink economy: opening packs, importing
// the page's earlier bag, spending ink, the daily pack and world-pool likes.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "base/json.hpp"
#include "base/result.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_opening.hpp"
#include "economy/closed_vault/vault_records.hpp"

namespace brush_vault {

struct OpenPack {
  bool starter = false;
};
struct MigrateBag {
  std::map<std::string, double> ink;  // by name, byte order
};
struct SpendInk {
  std::map<std::string, double> ink;
};
struct ClaimDaily {};
struct PoolBonus {
  std::uint64_t keys = 0;
};

using BrushAction = std::variant<OpenPack, MigrateBag, SpendInk, ClaimDaily, PoolBonus>;

// The `action` argument: an object tagged by "kind"; other members are
// ignored. The failure is the reason the argument is refused.
base::Result<BrushAction> parse_brush_action(const base::Json& value);

struct Draw {
  std::string ink;
  std::uint8_t tier = 0;
  bool is_new = false;
};

// What an action did besides changing the inventory.
struct ActionOutcome {
  std::optional<Draw> draw;
  bool claimed_daily = false;
};

// Applies one action to the inventory, all or nothing: on a failure the
// inventory is as it was. "migrate" here always imports; skipping a bag that
// was imported before is the caller's part.
base::Result<ActionOutcome> apply_brush_action(const InkRules& rules, const closed_vault::RandomSource& random,
                                               closed_vault::LocalInventory& inventory, const BrushAction& action);

// The tier weights of a pack open for this inventory: pity floor, active
// tiers and the soft pity toward tier 6 applied.
std::array<std::uint32_t, 7> pack_tier_weights(const InkRules& rules, const closed_vault::LocalInventory& inventory);

struct BrushResult {
  std::optional<std::string> brush;
  std::optional<std::uint8_t> tier;
  bool is_new = false;
  double ink_granted = 0;
  bool claimed_daily = false;
  closed_vault::VaultStateView snapshot;
};

base::Json brush_result_json(const BrushResult& result);

// Load, apply, save under the vault lock; a failure writes nothing.
base::Result<BrushResult> apply_vault_operation(closed_vault::ClosedVault& vault, const BrushAction& action,
                                                const InkRules& rules);
base::Result<BrushResult> apply_vault_operation(closed_vault::ClosedVault& vault, const BrushAction& action);

// Credits typed keys (at most 5000 a day) toward brush packs. False when the
// day's keys were all credited already; the inventory is unchanged on a
// failure.
base::Result<bool> credit_typing_keys(closed_vault::LocalInventory& inventory, std::uint64_t keys, std::uint64_t day);

struct InkDraw {
  std::string ink;
  bool is_new = false;
};

// An ink of `tier` picked by the caller's roll, granted and saved;
// `before_save`, when set, runs under the vault lock just before the save.
base::Result<InkDraw> draw_ink_in_tier(closed_vault::ClosedVault& vault, std::uint8_t tier, std::uint32_t roll,
                                       const InkRules& rules, const closed_vault::BeforeVaultSave& before_save = {});
base::Result<InkDraw> draw_ink_in_tier(closed_vault::ClosedVault& vault, std::uint8_t tier, std::uint32_t roll,
                                       const closed_vault::BeforeVaultSave& before_save = {});

}  // namespace brush_vault
