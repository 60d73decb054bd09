// A vault state view as the host answers `vault_get_state` on a first start
// (no fish, the starter packs still offered), with fields replaced by `extra`.
export function vaultView(extra = {}) {
  return {
    fish: [],
    typing_progress: 0,
    typing_target: 300,
    free_packs: 0,
    coins: 0,
    tank_id: 'mini',
    sandbox_enabled: false,
    onboarding_done: false,
    starter_available: true,
    starter_step: 0,
    daily_login_day: '',
    daily_login_claimed: false,
    pity_t3: 0,
    pity_t5: 0,
    pity_t6: 0,
    pity_t7: 0,
    unlocked_inks: [],
    brush_packs: 0,
    brush_ink: {},
    ink_consumed: {},
    brush_bag_migrated: false,
    manifest_hash: '0'.repeat(64),
    ...extra,
  };
}

// A catalog fish row of the view.
export const fishRow = (id, species_id, variant_id = 'normal', rarity = 'common') => ({
  id,
  species_id,
  variant_id,
  rarity,
  vfx: 'none',
  variant_effect: 'none',
});
