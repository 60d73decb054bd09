// The catalog fish store of both pages: the vault's view turned into a
// collection whose fish are placed in the tank or the album. Which fish the
// user shows is a list of ids in the page storage both windows share; the
// tank takes them in list order up to the capacity of its tier.
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { PACK_CONFIG, SPECIES_CATALOG, getSpeciesById, getTankTier, speciesFromVault, tierForTank, variantFromVault } from './catalog.js';
import { MAX_ID_LENGTH, STORE_ERRORS, TOTAL_VARIANTS, readDisplayIds, readVaultView, storeError, validState } from './store/checks.js';
import { toTankRoster } from './store/roster.js';

export { STORE_ERRORS, toTankRoster };

const copy = (value) => structuredClone(value);

function emptyState() {
  return {
    currentTier: 'mini',
    typingProgress: 0,
    pendingPacks: 0,
    pityState: { rare: 0, epic: 0, legendary: 0 },
    fish: [],
    unlockedSpecies: [],
    unlockedVariants: {},
  };
}

// The fish placed again in list order: shown ones swim until the tank is full.
function placed(fish, displayIds, capacity) {
  let inTank = 0;
  return fish.map((f) => {
    const swims = displayIds.has(f.id) && inTank < capacity;
    if (swims) inTank += 1;
    return { ...f, location: swims ? 'tank' : 'album' };
  });
}

const capacityOf = (tierId) => getTankTier(tierId)?.capacity ?? 0;

// The store state a vault view gives, with the tier kept.
function stateFromView(view, currentTier, displayIds) {
  const next = { ...emptyState(), currentTier, pendingPacks: view.free_packs, typingProgress: view.typing_progress };
  const fish = [];
  for (const row of view.fish) {
    const speciesId = speciesFromVault(row?.species_id);
    const variantId = variantFromVault(row?.variant_id);
    const id = row?.id;
    if (!speciesId || !variantId || typeof id !== 'string' || id.length > MAX_ID_LENGTH || getSpeciesById(speciesId).rarity !== row.rarity) {
      throw storeError(STORE_ERRORS.unknownFish);
    }
    fish.push({ id, speciesId, variantId });
    const variants = (next.unlockedVariants[speciesId] ??= []);
    if (!variants.includes(variantId)) variants.push(variantId);
  }
  next.fish = placed(fish, displayIds, capacityOf(currentTier));
  next.unlockedSpecies = Object.keys(next.unlockedVariants);
  return next;
}

// invoke(name, args) → promise: the host's commands. tank: an optional
// adapter ({setFishRoster}) that is handed the roster on every change.
export function createGachaStore({ mode = 'native', invoke, storage = null, shared = true, onChange, tank = null } = {}) {
  if (mode !== 'native' || typeof invoke !== 'function') throw storeError(STORE_ERRORS.nativeUnavailable);
  const listeners = new Set();
  const displayKey = STORAGE_KEYS.presentation;
  let state = emptyState();
  let flags = { devKeys: false, onboarded: false, starterAvailable: false };
  let displayIds = readDisplayIds(storage, displayKey);
  // Remote calls run one after another.
  let queue = Promise.resolve();

  function getInventory() {
    const capacity = capacityOf(state.currentTier);
    const tankFish = state.fish.filter((f) => f.location === 'tank');
    const unlockedVariantCount = Object.values(state.unlockedVariants).reduce((sum, list) => sum + list.length, 0);
    return copy({
      ...flags,
      tankFish,
      albumFish: state.fish.filter((f) => f.location === 'album'),
      unlockedSpecies: state.unlockedSpecies,
      unlockedVariants: state.unlockedVariants,
      currentTier: state.currentTier,
      tier: getTankTier(state.currentTier),
      pendingPacks: state.pendingPacks,
      typingProgress: state.typingProgress,
      pityState: state.pityState,
      capacity,
      tankCount: tankFish.length,
      typingTarget: PACK_CONFIG.freshwater_starter.typingTarget,
      collectionProgress: { unlocked: state.unlockedSpecies.length, total: SPECIES_CATALOG.length },
      variantProgress: { unlocked: unlockedVariantCount, total: TOTAL_VARIANTS },
    });
  }

  function tell(fn, value) {
    try {
      fn(value);
    } catch (error) {
      console.error(error);
    }
  }

  function commit(next) {
    state = next;
    if (tank && typeof tank.setFishRoster === 'function') {
      const roster = toTankRoster(state.fish.filter((f) => f.location === 'tank'));
      Promise.resolve()
        .then(() => tank.setFishRoster(roster))
        .catch((error) => console.error(error));
    }
    const inventory = getInventory();
    if (typeof onChange === 'function') tell(onChange, copy(inventory));
    for (const listener of [...listeners]) tell(listener, copy(inventory));
    return inventory;
  }

  function remote(work) {
    const run = queue.then(work, work);
    queue = run.catch(() => undefined);
    return run;
  }

  async function readSnapshot() {
    const reply = await invoke('vault_get_state', {});
    if (shared) displayIds = readDisplayIds(storage, displayKey);
    const view = readVaultView(reply);
    if (!view) throw storeError(STORE_ERRORS.invalidView);
    const next = stateFromView(view, state.currentTier, displayIds);
    if (!validState(next)) throw storeError(STORE_ERRORS.invalidState);
    flags = { devKeys: view.sandbox_enabled === true, onboarded: view.onboarding_done === true, starterAvailable: view.starter_available === true };
    return commit(next);
  }

  // A tank tier the catalog has no tier for keeps the current one.
  function setDisplayTier(tankTier) {
    const currentTier = tierForTank(tankTier) ?? state.currentTier;
    const fish = placed(state.fish, displayIds, capacityOf(currentTier));
    const moved = fish.some((f, i) => f.location !== state.fish[i].location);
    if (currentTier === state.currentTier && !moved) return getInventory();
    return commit({ ...state, currentTier, fish });
  }

  return Object.freeze({
    refreshSnapshot: () => remote(readSnapshot),
    getInventory,
    subscribe(listener) {
      if (typeof listener !== 'function') return () => {};
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    setDisplayTier,
    getState: () => copy(state),
    canDevAddKeys: () => flags.devKeys,
    getCapacity: () => capacityOf(state.currentTier),
    tankFish: () => copy(state.fish.filter((f) => f.location === 'tank')),
  });
}
