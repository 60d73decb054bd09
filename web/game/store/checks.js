// The checks of the catalog fish store: the vault's view as it arrives, the
// page's display list, and the whole store state before it is kept.
import { PACK_CONFIG, SPECIES_CATALOG, VARIANTS, getSpeciesById, getTankTier, getVariantById } from '../catalog.js';
import { isRecord } from '../../lib/record.js';

export const STORE_ERRORS = Object.freeze({
  nativeUnavailable: Object.freeze(['NATIVE_UNAVAILABLE', '无法连接封闭金库']),
  invalidView: Object.freeze(['INVALID_VAULT_STATE', '金库返回了无效的存档']),
  invalidState: Object.freeze(['INVALID_VAULT_STATE', '金库返回了无效的标本集合']),
  unknownFish: Object.freeze(['INVALID_VAULT_FISH', '金库返回了未知的标本']),
});

export function storeError([code, message]) {
  return Object.assign(new Error(message), { code });
}

// Bounds on what a reply or the page storage may hand over; beyond them
// the input is refused (the vault) or cut (the display list).
export const MAX_FISH = 5000;
export const MAX_ID_LENGTH = 256;
const MAX_DISPLAY_TEXT = 256 * 1024;

const isSafeCount = (value) => Number.isSafeInteger(value) && value >= 0;
const inRange = (value, lo, hi) => Number.isInteger(value) && value >= lo && value <= hi;

// The fields of a vault view the store reads, or null when it is not one.
export function readVaultView(view) {
  if (!isRecord(view) || !Array.isArray(view.fish) || view.fish.length > MAX_FISH) return null;
  const target = view.typing_target;
  if (!inRange(target, 1, PACK_CONFIG.freshwater_starter.typingTarget)) return null;
  if (!isSafeCount(view.free_packs) || !inRange(view.typing_progress, 0, target - 1)) return null;
  return view;
}

// The display ids kept in page storage: a missing or malformed value is
// none, and entries that are not short strings are dropped.
export function readDisplayIds(storage, key) {
  let text = null;
  try {
    text = storage ? storage.getItem(key) : null;
  } catch {
    text = null;
  }
  if (typeof text !== 'string' || text.length > MAX_DISPLAY_TEXT) return new Set();
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return new Set();
  }
  if (!Array.isArray(list)) return new Set();
  return new Set(list.filter((id) => typeof id === 'string' && id.length <= MAX_ID_LENGTH).slice(0, MAX_FISH));
}

const SPECIES_IDS = new Set(SPECIES_CATALOG.map((species) => species.id));
const PITY_KEYS = Object.freeze(Object.keys(PACK_CONFIG.freshwater_starter.pityThresholds));
const noDuplicates = (list) => new Set(list).size === list.length;

function validVariants(unlockedVariants, unlockedSpecies) {
  if (!isRecord(unlockedVariants)) return false;
  const unlocked = new Set(unlockedSpecies);
  return Object.entries(unlockedVariants).every(
    ([speciesId, list]) => unlocked.has(speciesId) && Array.isArray(list) && noDuplicates(list) && list.every((id) => getVariantById(id) !== undefined),
  );
}

function validFish(fish, unlockedVariants) {
  if (!Array.isArray(fish) || !noDuplicates(fish.map((f) => f?.id))) return false;
  return fish.every(
    (f) =>
      isRecord(f) &&
      typeof f.id === 'string' &&
      f.id.trim() !== '' &&
      getSpeciesById(f.speciesId) !== undefined &&
      getVariantById(f.variantId) !== undefined &&
      (f.location === 'tank' || f.location === 'album') &&
      (unlockedVariants[f.speciesId] ?? []).includes(f.variantId),
  );
}

// Whether a store state may be kept.
export function validState(state) {
  const tier = getTankTier(state?.currentTier);
  if (!tier) return false;
  const thresholds = PACK_CONFIG.freshwater_starter.pityThresholds;
  if (!inRange(state.typingProgress, 0, PACK_CONFIG.freshwater_starter.typingTarget - 1)) return false;
  if (!isSafeCount(state.pendingPacks) || !isRecord(state.pityState)) return false;
  if (!PITY_KEYS.every((key) => inRange(state.pityState[key], 0, thresholds[key] - 1))) return false;
  const species = state.unlockedSpecies;
  if (!Array.isArray(species) || !noDuplicates(species) || !species.every((id) => SPECIES_IDS.has(id))) return false;
  if (!validVariants(state.unlockedVariants, species)) return false;
  if (!validFish(state.fish, state.unlockedVariants)) return false;
  return state.fish.filter((f) => f.location === 'tank').length <= tier.capacity;
}

export const TOTAL_VARIANTS = SPECIES_CATALOG.length * VARIANTS.length;
