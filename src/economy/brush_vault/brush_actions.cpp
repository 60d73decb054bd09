/*
 * Turns page requests into inventory changes: a JSON argument is parsed into a variant, dispatched
 * to one handler, and the result is saved and reported with a fresh snapshot. Handlers work on a
 * copy of the inventory that replaces the real one only on success, so a refused action leaves no
 * trace. Pack opens make two separate rolls, first for a tier from weights shaped by the pity
 * counters, then for an ink within that tier. Typed keys and pool bonuses share one daily
 * allowance and one progress counter toward packs. A saved change needs the vault opened first,
 * then the action applied, then the save.
 */
#include "economy/brush_vault/brush_actions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "base/json_record.hpp"
#include "economy/brush_vault/random_below.hpp"
#include "economy/closed_vault/inventory.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "economy/closed_vault/vault_opening.hpp"
#include "economy/closed_vault/vault_state_view.hpp"

namespace brush_vault {
namespace {

using base::Json;
using closed_vault::LocalInventory;

template <class T>
base::Result<T> fail(const std::string& error) {
  return base::Result<T>::failure(error);
}

constexpr const char* kInvalidRoll = "invalid_brush_roll";
constexpr const char* kInvalidInk = "invalid_brush_ink";
constexpr const char* kPackLimit = "pack_limit";
// Shared by typing and pool bonuses, since both are credited through credit_typing_keys.
constexpr std::uint64_t kDailyKeyLimit = 5000;
constexpr std::uint64_t kPoolBonusLimit = 900;
// Applies to each entry of an imported bag, not to the sum, so two names of one ink can together
// add twice this.
constexpr double kMigratedEntryCap = 1000000;

// ---- the action argument ----

// ---- draws ----

std::uint8_t saturating_less_one(std::uint8_t threshold) { return threshold == 0 ? 0 : threshold - 1; }

// Returns the lowest tier the next pack may yield. Higher tiers are tested first, so when several
// counters are due the highest one wins. With a threshold of 10 the counter reads 9 after nine
// misses and the tenth pack is forced; a threshold of 0 or 1 forces every pack. Tiers above the
// active maximum m are not considered.
std::uint8_t pity_floor(const InkRules& rules, const LocalInventory& inv, std::uint8_t m) {
  const PityRules& p = rules.pity;
  if (m == 7 && inv.brush_pity_t7 >= saturating_less_one(p.t7)) return 7;
  if (m >= 6 && inv.brush_pity_t6 >= saturating_less_one(p.t6)) return 6;
  if (m >= 5 && inv.brush_pity_t5 >= saturating_less_one(p.t5)) return 5;
  if (m >= 3 && inv.brush_pity_t3 >= saturating_less_one(p.t3)) return 3;
  return 1;
}

// Moves weight from tiers 1..5 to tiers 6 and 7 as the tier-6 counter nears
// its pity, keeping the total. Unsigned 32-bit arithmetic, wrapping, as the
// pages' copy of the rule computes it.
void apply_soft_pity(const PityRules& p, std::uint8_t c6, std::array<std::uint32_t, 7>& w) {
  std::uint32_t low = 0;
  for (int i = 0; i < 5; ++i) low += w[i];
  const std::uint32_t high = w[5] + w[6];
  // The catalog keeps both halves above 0; a broken one gets no soft pity.
  if (low == 0 || high == 0) return;
  // The caller starts soft pity once c6 + 1 reaches the start value, so steps is 1 there and grows
  // by one with each further miss. With a start of 40 and c6 of 39 the subtraction wraps and the +
  // 2 brings it back to 1.
  const std::uint32_t steps = std::uint32_t{c6} - std::uint32_t{p.t6_soft_start} + 2;
  // The bonus is a share of the total in ten-thousandths, capped at low so that kept cannot go
  // below zero. Weights 50, 30, 15, 0, 0, 4, 1 with a product of 2000 give 100 * 2000 / 10000 =
  // 20, leaving 75 for the low tiers.
  const std::uint32_t bonus = std::min<std::uint32_t>(low, ((low + high) * (steps * p.t6_soft_step_bps)) / 10000);
  const std::uint32_t kept = low - bonus;

  std::array<std::uint32_t, 5> remainder{};
  std::uint32_t scaled_sum = 0;
  // Scales each low tier by kept / low, rounding down and keeping the remainder. In the same
  // example 50, 30 and 15 become 39, 23 and 11, with remainders 45, 65 and 80.
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t scaled = w[i] * kept;
    w[i] = scaled / low;
    remainder[i] = scaled % low;
    scaled_sum += w[i];
  }
  std::array<int, 5> order{0, 1, 2, 3, 4};
  // Units lost to rounding go to the largest remainders; the stable sort gives ties to the lower
  // tier. The example is 2 short of 75, so tiers 3 and 2 gain one each and the result is 39, 24,
  // 12.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainder[a] > remainder[b]; });
  // The cap of 5 keeps order[k] in bounds even if the wrapping arithmetic leaves a large
  // difference.
  const std::uint32_t extra = std::min<std::uint32_t>(kept - scaled_sum, 5);
  for (std::uint32_t k = 0; k < extra; ++k) w[order[k]] += 1;

  // Splits the bonus between tiers 6 and 7 by their existing weights. Tier 7 takes what is left
  // after rounding, so the total holds: 4 and 1 with a bonus of 20 become 20 and 5, and the sum is
  // still 100.
  const std::uint32_t t6_extra = (w[5] * bonus) / high;
  w[5] += t6_extra;
  w[6] += bonus - t6_extra;
}

// The first entry whose weight covers what is left of r.
template <class Entries, class Weight>
std::optional<std::size_t> walk(const Entries& entries, std::uint64_t r, Weight weight) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint64_t w = weight(entries[i]);
    // With weights 5, 3, 2 and r = 6, the first entry leaves 1 and the second is chosen. An entry
    // of weight 0 can't be chosen, because no unsigned r is below 0.
    if (r < w) return i;
    r -= w;
  }
  return std::nullopt;
}

// Grants the ink the roll lands on; `roll` answers r for the tier's total.
template <class Roll>
base::Result<Draw> draw_ink(const InkRules& rules, LocalInventory& inv, std::uint8_t tier, Roll roll) {
  const std::vector<TierInk> entries = next_ink_of_tier(rules, tier, inv.unlocked_inks);
  std::uint64_t sum = 0;
  for (const TierInk& e : entries) sum += e.weight;
  // The roll and the pick both come before the first change to inv, so a failed draw grants
  // nothing.
  auto r = roll(sum);
  if (!r) return fail<Draw>(r.error());
  auto picked = walk(entries, r.value(), [](const TierInk& e) { return std::uint64_t{e.weight}; });
  if (!picked) return fail<Draw>(kInvalidRoll);
  const TierInk& entry = entries[*picked];
  if (entry.is_new) {
    inv.unlocked_inks.push_back(entry.ink->id);
    // Restores the sorted order of the unlocked list after the append.
    std::sort(inv.unlocked_inks.begin(), inv.unlocked_inks.end());
  }
  // An ink already owned still yields a full bottle; is_new only decides whether it is also
  // unlocked.
  inv.brush_ink[entry.ink->id] += rules.bottle_capacity;
  return Draw{entry.ink->id, tier, entry.is_new};
}

// An open draws with the system generator; an empty or oversized total has
// nothing it could fairly land on.
auto system_roll(const closed_vault::RandomSource& random) {
  // The generator is captured by reference, so the returned roll must not outlive it. The upper
  // limit on the sum keeps the cast to 32 bits from dropping part of the total.
  return [&random](std::uint64_t sum) -> base::Result<std::uint64_t> {
    if (sum == 0 || sum > std::numeric_limits<std::uint32_t>::max()) return fail<std::uint64_t>(kInvalidRoll);
    auto r = random_below(random, static_cast<std::uint32_t>(sum));
    if (!r) return fail<std::uint64_t>(r.error());
    return std::uint64_t{r.value()};
  };
}

// Opens one of the two starter packs, in order. The step check also keeps the index inside the
// two-item tier list. Starter packs neither use up brush packs nor move the pity counters, and
// starter_claimed turns true only after the second one.
base::Result<Draw> open_starter(const InkRules& rules, const closed_vault::RandomSource& random, LocalInventory& inv) {
  if (inv.starter_step >= 2) return fail<Draw>("starter_already_opened");
  const std::uint8_t tier = std::min(rules.starter_tiers[inv.starter_step], effective_max_tier(rules));
  auto draw = draw_ink(rules, inv, tier, system_roll(random));
  if (!draw) return draw;
  inv.starter_step += 1;
  inv.starter_claimed = inv.starter_step == 2;
  return draw;
}

// Advances one pity counter after a pack: a tier at or above the level resets it, any other raises
// it by one. The counter stops at threshold - 1, the value at which pity_floor forces the tier, so
// with a threshold of 10 it rests at 9.
void count_pity(std::uint8_t& counter, std::uint8_t level, std::uint8_t threshold, std::uint8_t drawn) {
  if (drawn >= level) {
    counter = 0;
    return;
  }
  const std::uint8_t next = counter == 255 ? 255 : counter + 1;
  counter = std::min(next, saturating_less_one(threshold));
}

base::Result<Draw> open_pack(const InkRules& rules, const closed_vault::RandomSource& random, LocalInventory& inv) {
  if (inv.brush_packs == 0) return fail<Draw>("no_brush_packs");
  // The weights must be taken before the counters move, since they depend on the misses so far.
  const std::array<std::uint32_t, 7> w = pack_tier_weights(rules, inv);
  std::uint64_t total = 0;
  for (std::uint32_t x : w) total += x;
  auto r = system_roll(random)(total);
  if (!r) return fail<Draw>(r.error());
  auto index = walk(w, r.value(), [](std::uint32_t x) { return std::uint64_t{x}; });
  if (!index) return fail<Draw>(kInvalidRoll);
  const auto tier = static_cast<std::uint8_t>(*index + 1);

  auto draw = draw_ink(rules, inv, tier, system_roll(random));
  if (!draw) return draw;
  // The pack is paid for only once the ink has been drawn.
  inv.brush_packs -= 1;
  const std::uint8_t m = effective_max_tier(rules);
  // Counters of tiers above the active maximum stay as they are. When all tiers are active, a tier
  // 6 draw resets the first three counters and raises the one for tier 7.
  if (m >= 3) count_pity(inv.brush_pity_t3, 3, rules.pity.t3, tier);
  if (m >= 5) count_pity(inv.brush_pity_t5, 5, rules.pity.t5, tier);
  if (m >= 6) count_pity(inv.brush_pity_t6, 6, rules.pity.t6, tier);
  if (m == 7) count_pity(inv.brush_pity_t7, 7, rules.pity.t7, tier);
  return draw;
}

// ---- the other actions ----

void migrate_bag(const InkRules& rules, const MigrateBag& action, LocalInventory& inv) {
  for (const auto& [name, amount] : action.ink) {
    const Ink* ink = canonical_ink_id(rules, name);
    // Unknown names and amounts that are not finite and positive are skipped, so one bad entry
    // doesn't block the rest of the bag.
    if (!ink || !std::isfinite(amount) || !(amount > 0)) continue;
    inv.brush_ink[ink->id] += std::min(amount, kMigratedEntryCap);
  }
  closed_vault::normalize_inventory(inv, catalog_ink_id);
  // Set even when nothing was imported, so an empty bag also counts as brought over.
  inv.brush_bag_migrated = true;
}

base::Status spend_ink(const InkRules& rules, const SpendInk& action, LocalInventory& inv) {
  // Amounts are summed by catalog id before any check, because an earlier name and the current id
  // can mean the same ink. Requests of 30 and 40 for an ink with 50 held are refused as 70, though
  // each would pass alone.
  std::map<std::string, double> totals;
  for (const auto& [name, amount] : action.ink) {
    const Ink* ink = canonical_ink_id(rules, name);
    // Unlike the import, one bad entry refuses the whole request. Zero is accepted and later has
    // no effect.
    if (!ink || !(amount == 0 || (std::isfinite(amount) && amount > 0))) return base::Status::failure(kInvalidInk);
    double& total = totals[ink->id];
    total += amount;
    if (!std::isfinite(total)) return base::Status::failure(kInvalidInk);
  }
  for (const auto& [id, total] : totals) {
    auto held = inv.brush_ink.find(id);
    if (total > (held == inv.brush_ink.end() ? 0.0 : held->second)) return base::Status::failure("not_enough_ink");
  }
  // Both checks cover every ink before the first subtraction, so a refusal can't leave the request
  // half spent. This one keeps the lifetime consumption finite.
  for (const auto& [id, total] : totals) {
    auto spent = inv.ink_consumed.find(id);
    if (!std::isfinite((spent == inv.ink_consumed.end() ? 0.0 : spent->second) + total))
      return base::Status::failure("ink_consumed_limit");
  }
  for (const auto& [id, total] : totals) {
    if (!(total > 0)) continue;
    // The entry must exist here: a total above zero passed the check against the held amount,
    // which counts a missing ink as 0.
    auto held = inv.brush_ink.find(id);
    held->second -= total;
    // An ink spent down to exactly zero loses its entry.
    if (held->second == 0) inv.brush_ink.erase(held);
    inv.ink_consumed[id] += total;
  }
  return base::Status::success();
}

// Grants one pack per UTC date, comparing the stored date text with today's. The overflow check
// comes before both changes, so at the pack limit the day is not marked as claimed.
base::Status claim_daily(LocalInventory& inv) {
  auto today = closed_vault::utc_day();
  if (!today) return base::Status::failure(today.error());
  const std::string date = closed_vault::utc_date_text(today.value());
  if (inv.daily_login_day == date) return base::Status::failure("daily_already_claimed");
  if (inv.brush_packs == std::numeric_limits<std::uint64_t>::max()) return base::Status::failure(kPackLimit);
  inv.brush_packs += 1;
  inv.daily_login_day = date;
  return base::Status::success();
}

// Credits at most 900 keys per action, and these also count against the day's 5000. Once that
// allowance is used up the call still succeeds and grants nothing, because only a failure of the
// credit is passed on, not its false result.
base::Status pool_bonus(const PoolBonus& action, LocalInventory& inv) {
  if (action.keys == 0) return base::Status::success();
  auto today = closed_vault::utc_day();
  if (!today) return base::Status::failure(today.error());
  auto credited = credit_typing_keys(inv, std::min(action.keys, kPoolBonusLimit), today.value());
  if (!credited) return base::Status::failure(credited.error());
  return base::Status::success();
}

// Routes the action to its handler and notes in outcome what the caller must report. The last line
// takes whatever remains to be a PoolBonus, so a new alternative in BrushAction needs its own
// branch above it.
base::Status apply_to(const InkRules& rules, const closed_vault::RandomSource& random, LocalInventory& inv,
                      const BrushAction& action, ActionOutcome& outcome) {
  if (const auto* open = std::get_if<OpenPack>(&action)) {
    auto draw = open->starter ? open_starter(rules, random, inv) : open_pack(rules, random, inv);
    if (!draw) return base::Status::failure(draw.error());
    outcome.draw = std::move(draw.value());
    return base::Status::success();
  }
  if (const auto* migrate = std::get_if<MigrateBag>(&action)) {
    migrate_bag(rules, *migrate, inv);
    return base::Status::success();
  }
  if (const auto* spend = std::get_if<SpendInk>(&action)) return spend_ink(rules, *spend, inv);
  if (std::holds_alternative<ClaimDaily>(action)) {
    base::Status claimed = claim_daily(inv);
    outcome.claimed_daily = claimed.ok();
    return claimed;
  }
  return pool_bonus(std::get<PoolBonus>(action), inv);
}

base::Json optional_json(const auto& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

base::Result<BrushAction> parse_brush_action(const Json& value) {
  if (!value.is_object()) return fail<BrushAction>("expected a brush action object, got " + base::describe_json(value));
  auto record = base::JsonRecord::of_object(value);
  const std::optional<std::string> kind = record.required<std::string>("kind", base::read_string);
  if (!kind) return fail<BrushAction>(record.error());
  if (*kind == "open") {
    auto starter = record.required<bool>("starter", base::read_boolean);
    // The fallback false lets the action be built even if the member could not be read; the record
    // that noted the failure goes to finish_record with it.
    return base::finish_record(record, BrushAction{OpenPack{starter.value_or(false)}});
  }
  if (*kind == "migrate" || *kind == "spend") {
    auto ink = record.required<std::map<std::string, double>>("ink", base::read_number_map);
    // The failure has to be returned here, since the map is moved out of the optional just below.
    if (!ink) return fail<BrushAction>(record.error());
    if (*kind == "migrate") return BrushAction{MigrateBag{std::move(*ink)}};
    return BrushAction{SpendInk{std::move(*ink)}};
  }
  if (*kind == "claim_daily") return BrushAction{ClaimDaily{}};
  if (*kind == "pool_bonus") {
    auto keys = record.required<std::uint64_t>("keys", base::read_uint64);
    return base::finish_record(record, BrushAction{PoolBonus{keys.value_or(0)}});
  }
  return fail<BrushAction>("unknown brush action kind " + base::describe_json(Json(*kind)) +
                           ", expected one of open, migrate, spend, claim_daily, pool_bonus");
}

std::array<std::uint32_t, 7> pack_tier_weights(const InkRules& rules, const LocalInventory& inv) {
  const std::uint8_t m = effective_max_tier(rules);
  const std::uint8_t f = pity_floor(rules, inv, m);
  std::array<std::uint32_t, 7> w = rules.tier_weights;
  // Clears tiers below the pity floor and above the active maximum. With a floor of 5 and a
  // maximum of 6, only tiers 5 and 6 keep their weight.
  for (int tier = 1; tier <= 7; ++tier)
    if (tier < f || (m < 7 && tier > m)) w[tier - 1] = 0;
  // Soft pity needs weight in the low tiers to move, so it is left out as soon as a hard pity
  // raises the floor.
  if (m == 7 && f == 1 && std::uint32_t{inv.brush_pity_t6} + 1 >= rules.pity.t6_soft_start)
    apply_soft_pity(rules.pity, inv.brush_pity_t6, w);
  return w;
}

base::Result<ActionOutcome> apply_brush_action(const InkRules& rules, const closed_vault::RandomSource& random,
                                               LocalInventory& inventory, const BrushAction& action) {
  LocalInventory changed = inventory;
  ActionOutcome outcome;
  // Handlers may change the copy freely; it is moved back only after success.
  if (base::Status applied = apply_to(rules, random, changed, action, outcome); !applied)
    return fail<ActionOutcome>(applied.error());
  inventory = std::move(changed);
  return outcome;
}

Json brush_result_json(const BrushResult& result) {
  Json out = Json::object();
  out["brush"] = optional_json(result.brush);
  out["tier"] = optional_json(result.tier);
  out["is_new"] = result.is_new;
  out["ink_granted"] = result.ink_granted;
  out["claimed_daily"] = result.claimed_daily;
  out["snapshot"] = closed_vault::vault_state_view_json(result.snapshot);
  return out;
}

base::Result<BrushResult> apply_vault_operation(closed_vault::ClosedVault& vault, const BrushAction& action,
                                                const InkRules& rules) {
  using Out = base::Result<BrushResult>;
  // Only a vault without an account accepts these actions.
  if (vault.account) return Out::failure("brush_vault_unavailable_for_cloud");
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return Out::failure(opened.error());

  // The earlier bag comes over once; later imports only show the vault.
  const closed_vault::Cache& cache = opened->cache;
  // A repeated import returns the current state without applying or saving anything, so the same
  // bag can't add its ink twice.
  if (std::holds_alternative<MigrateBag>(action) && cache.offline && cache.offline->brush_bag_migrated) {
    auto view = closed_vault::build_vault_state_view(opened->catalog, cache);
    if (!view) return Out::failure(view.error());
    BrushResult result;
    result.snapshot = std::move(view.value());
    return result;
  }

  auto outcome = apply_brush_action(rules, vault.random, opened->inventory, action);
  if (!outcome) return Out::failure(outcome.error());
  auto saved = closed_vault::save_opened_vault(opened.value());
  if (!saved) return Out::failure(saved.error());

  BrushResult result;
  if (outcome->draw) {
    result.brush = outcome->draw->ink;
    result.tier = outcome->draw->tier;
    result.is_new = outcome->draw->is_new;
    result.ink_granted = rules.bottle_capacity;
  }
  result.claimed_daily = outcome->claimed_daily;
  result.snapshot = std::move(saved.value());
  return result;
}

// Uses the rules shared by the whole process, so the catalog module must have been provided before
// the first call.
base::Result<BrushResult> apply_vault_operation(closed_vault::ClosedVault& vault, const BrushAction& action) {
  return apply_vault_operation(vault, action, ink_rules());
}

// Adds keys to the progress counter and turns full targets into packs. A day earlier than the
// stored one is refused, as going back and forth would otherwise renew the allowance. Progress
// carries over from day to day; only the used count starts again.
base::Result<bool> credit_typing_keys(LocalInventory& inventory, std::uint64_t keys, std::uint64_t day) {
  if (day < inventory.day) return fail<bool>("clock_rollback");
  LocalInventory inv = inventory;
  std::uint64_t used = 0;
  if (day > inv.day) {
    inv.day = day;
  } else {
    used = inv.used_keys;
    if (used >= kDailyKeyLimit) return false;
  }
  // With 4900 keys used and 300 offered, 100 are granted. The subtraction can't wrap, because used
  // is either 0 or below the limit here.
  const std::uint64_t grant = std::min(keys, kDailyKeyLimit - used);
  inv.used_keys = used + grant;
  inv.progress += grant;
  for (;;) {
    // The first pack costs 300 keys, the second 1000 and later ones 3000. From a fresh start, 5000
    // keys give three packs and leave 700 as progress.
    const std::uint64_t target = inv.typing_packs_earned == 0 ? 300 : inv.typing_packs_earned == 1 ? 1000 : 3000;
    if (inv.progress < target) break;
    if (inv.brush_packs == std::numeric_limits<std::uint64_t>::max()) return fail<bool>(kPackLimit);
    inv.progress -= target;
    inv.brush_packs += 1;
    if (inv.typing_packs_earned != std::numeric_limits<std::uint64_t>::max()) inv.typing_packs_earned += 1;
  }
  inventory = std::move(inv);
  return true;
}

base::Result<InkDraw> draw_ink_in_tier(closed_vault::ClosedVault& vault, std::uint8_t tier, std::uint32_t roll,
                                       const InkRules& rules, const closed_vault::BeforeVaultSave& before_save) {
  using Out = base::Result<InkDraw>;
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return Out::failure(opened.error());

  LocalInventory& inventory = opened->inventory;
  // Checked ahead of the draw so that a tier without inks gets its own error instead of an invalid
  // roll.
  if (next_ink_of_tier(rules, tier, inventory.unlocked_inks).empty()) return Out::failure("empty_ink_tier");
  // The caller's roll is reduced to the tier's total: 10 with weights 3 and 1 becomes 2 and lands
  // on the first ink. The minimum of 1 avoids a division by zero; a total of 0 then finds no entry
  // and fails.
  auto draw = draw_ink(rules, inventory, tier, [roll](std::uint64_t sum) -> base::Result<std::uint64_t> {
    return roll % std::max<std::uint64_t>(sum, 1);
  });
  if (!draw) return Out::failure(draw.error());
  // A failing hook returns before the save, so the drawn ink is not stored. It receives the
  // revision the inventory has before saving.
  if (before_save)
    if (auto ready = before_save(inventory.revision); !ready) return Out::failure(ready.error());
  auto saved = closed_vault::save_opened_vault(opened.value());
  if (!saved) return Out::failure(saved.error());
  return InkDraw{draw->ink, draw->is_new};
}

base::Result<InkDraw> draw_ink_in_tier(closed_vault::ClosedVault& vault, std::uint8_t tier, std::uint32_t roll,
                                       const closed_vault::BeforeVaultSave& before_save) {
  return draw_ink_in_tier(vault, tier, roll, ink_rules(), before_save);
}

}  // namespace brush_vault
