#pragma once
// The records kept in the vault file and the view the pages receive, with
// their JSON forms.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace closed_vault {

struct Fish {
  std::string id;
  std::string species_id;  // "speciesId"
  std::string variant_id;  // "variantId"
  bool operator==(const Fish&) const = default;
};

// A server-signed state (cloud mode); camelCase in JSON, every member required.
struct Snapshot {
  std::string account_id;
  std::uint64_t revision = 0;
  std::uint64_t issued_at = 0;
  std::string manifest_hash;
  std::string tank_id;
  std::uint64_t coins = 0;
  std::uint64_t free_packs = 0;
  std::uint64_t typing_progress = 0;
  std::vector<Fish> fish;
  std::string signature;
  bool operator==(const Snapshot&) const = default;
};

// The offline economy, snake_case in JSON, members in this order.
struct LocalInventory {
  bool starter_granted = false;
  bool starter_claimed = false;
  bool onboarding_done = false;
  std::uint64_t revision = 0;
  std::uint64_t day = 0;
  std::uint64_t used_keys = 0;
  std::uint64_t progress = 0;
  std::uint64_t free_packs = 0;
  std::uint64_t coins = 0;
  std::vector<Fish> fish;
  std::array<std::uint64_t, 3> pity{};
  std::uint64_t brush_packs = 0;
  std::string daily_login_day;
  std::uint8_t starter_step = 0;
  std::uint8_t brush_pity_t3 = 0;
  std::uint8_t brush_pity_t5 = 0;
  std::uint8_t brush_pity_t6 = 0;
  std::uint8_t brush_pity_t7 = 0;
  std::vector<std::string> unlocked_inks;
  std::map<std::string, double> brush_ink;
  std::map<std::string, double> ink_consumed;
  bool brush_bag_migrated = false;
  std::uint64_t typing_packs_earned = 0;
  bool operator==(const LocalInventory&) const = default;
};

// The vault file's JSON payload.
struct Cache {
  std::optional<Snapshot> snapshot;
  std::optional<LocalInventory> offline;
};

struct FishView {
  std::string id;
  std::string species_id;
  std::string variant_id;
  std::string rarity;
  std::string vfx;
  std::string variant_effect;
};

struct VaultStateView {
  std::vector<FishView> fish;
  std::uint64_t typing_progress = 0;
  std::uint64_t typing_target = 0;
  std::uint64_t free_packs = 0;
  std::uint64_t coins = 0;
  std::string tank_id;
  bool sandbox_enabled = false;
  bool onboarding_done = false;
  bool starter_available = false;
  std::uint8_t starter_step = 0;
  std::string daily_login_day;
  bool daily_login_claimed = false;
  std::uint8_t pity_t3 = 0;
  std::uint8_t pity_t5 = 0;
  std::uint8_t pity_t6 = 0;
  std::uint8_t pity_t7 = 0;
  std::vector<std::string> unlocked_inks;
  std::uint64_t brush_packs = 0;
  std::map<std::string, double> brush_ink;
  std::map<std::string, double> ink_consumed;
  bool brush_bag_migrated = false;
  std::string manifest_hash;
};

// The compact JSON text written into the vault file:
// {"snapshot": ... or null, "offline": ... (only when present)}.
std::string write_cache_json(const Cache& cache);

// Reads a `Cache` in object or field-order array form; nothing but white
// space may follow. The inventory's earlier members "brush_pity",
// "brush_pity_sr" and "brush_pity_ur" are accepted and dropped.
base::Result<Cache> parse_cache_json(std::string_view text);

// The pages' form of the view, members in the order above.
base::Json vault_state_view_json(const VaultStateView& view);

}  // namespace closed_vault
