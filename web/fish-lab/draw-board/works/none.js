// The page's storage, and the board's works when there is none.
import { exportArt } from '../work-art.js';

export function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// Without page storage there are no works to keep: the board answers as
// if the list were empty and nothing could be stored.
export function noWorks(ctx) {
  const nothing = () => undefined;
  return Object.freeze({
    reload: nothing,
    fish: [],
    plants: [],
    toggleFishInTank: nothing,
    deleteFish: nothing,
    clearAllFish: nothing,
    editFish: nothing,
    editPlant: nothing,
    save: nothing,
    syncVault: nothing,
    openBrush: nothing,
    claimDaily: nothing,
    galleryEntries: () => [],
    inkRows: () => [],
    renderList: nothing,
    exportArt: () => exportArt(ctx),
  });
}
