/*
 * Builds the page view from whichever record the vault cache holds. Reading opens the vault, notes
 * the record's revision in the session, then passes catalog and cache to a builder that prefers
 * the cloud snapshot and otherwise uses the offline inventory. Both paths turn stored fish into
 * display rows through the catalog, and the first fish that fails ends the whole view with its
 * error.
 */
#include "economy/closed_vault/vault_state_view.hpp"

#include <utility>

#include "economy/closed_vault/inventory.hpp"
#include "economy/closed_vault/utc_day.hpp"
#include "economy/closed_vault/vault_opening.hpp"

namespace closed_vault {
namespace {

using ViewResult = base::Result<VaultStateView>;

// The pack after the first typed one takes longer, and every later one
// longer still.
std::uint64_t typing_target(std::uint64_t packs_earned) {
  // The argument counts packs already earned: 0 gives 300 for the first pack, 1 gives 1000 for the
  // second, 2 and up stay at 3000.
  if (packs_earned == 0) return 300;
  if (packs_earned == 1) return 1000;
  return 3000;
}

// Rows keep the stored order. On failure the rows added so far remain in `view`, which both
// callers then drop.
base::Status add_fish(const SpeciesCatalog& catalog, const std::vector<Fish>& fish, VaultStateView& view) {
  for (const Fish& f : fish) {
    auto row = parse_catalog_metadata(catalog, f);
    if (!row) return base::Status::failure(row.error());
    view.fish.push_back(std::move(row.value()));
  }
  return base::Status::success();
}

ViewResult offline_view(const SpeciesCatalog& catalog, const LocalInventory& inv) {
  VaultStateView view;
  if (base::Status fish = add_fish(catalog, inv.fish, view); !fish) return ViewResult::failure(fish.error());
  view.typing_progress = inv.progress;
  view.typing_target = typing_target(inv.typing_packs_earned);
  view.free_packs = inv.free_packs;
  view.coins = inv.coins;
  view.tank_id = "mini";
  view.onboarding_done = inv.onboarding_done;
  // Steps 0 and 1 still offer the starter; from 2 on it is gone.
  view.starter_available = inv.starter_step < 2;
  view.starter_step = inv.starter_step;
  view.daily_login_day = inv.daily_login_day;
  // The clock is read only when there is a claim to compare with.
  if (!inv.daily_login_day.empty()) {
    auto today = utc_day();
    if (!today) return ViewResult::failure(today.error());
    view.daily_login_claimed = inv.daily_login_day == utc_date_text(today.value());
  }
  view.pity_t3 = inv.brush_pity_t3;
  view.pity_t5 = inv.brush_pity_t5;
  view.pity_t6 = inv.brush_pity_t6;
  view.pity_t7 = inv.brush_pity_t7;
  view.unlocked_inks = inv.unlocked_inks;
  view.brush_packs = inv.brush_packs;
  view.brush_ink = inv.brush_ink;
  view.ink_consumed = inv.ink_consumed;
  view.brush_bag_migrated = inv.brush_bag_migrated;
  view.manifest_hash = std::string(catalog_seal_digest());
  return view;
}

ViewResult cloud_view(const SpeciesCatalog& catalog, const Snapshot& snapshot) {
  // Checked before the fish, so an unlisted tank fails whatever else the snapshot holds.
  if (snapshot.tank_id != "mini" && snapshot.tank_id != "pro" && snapshot.tank_id != "wallpaper_giant")
    return ViewResult::failure("Whitelist");
  // What a snapshot does not carry (pity, inks, starter, daily login) keeps the view's defaults,
  // so no starter is offered in cloud mode.
  VaultStateView view;
  if (base::Status fish = add_fish(catalog, snapshot.fish, view); !fish) return ViewResult::failure(fish.error());
  view.typing_progress = snapshot.typing_progress;
  view.typing_target = 5000;
  view.free_packs = snapshot.free_packs;
  view.coins = snapshot.coins;
  view.tank_id = snapshot.tank_id;
  view.manifest_hash = std::string(catalog_seal_digest());
  return view;
}

}  // namespace

ViewResult build_vault_state_view(const SpeciesCatalog& catalog, const Cache& cache) {
  if (cache.snapshot) return cloud_view(catalog, *cache.snapshot);
  return offline_view(catalog, default_local_inventory(cache));
}

ViewResult read_vault_state(ClosedVault& vault) {
  auto opened = open_closed_vault(vault);
  if (!opened) return ViewResult::failure(opened.error());
  const Cache& cache = opened->cache;
  // With both records present the offline revision is the one that stays; with neither, nothing is
  // assigned here.
  if (cache.snapshot) opened->session->last_revision = cache.snapshot->revision;
  if (cache.offline) opened->session->last_revision = cache.offline->revision;
  return build_vault_state_view(opened->catalog, cache);
}

}  // namespace closed_vault
