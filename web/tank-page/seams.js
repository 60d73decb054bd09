// Parts of the tank window that arrive with later features. They are called
// where the page needs them and do nothing yet.
import { isObject } from './works.js';

// The cat glass controller (and its reports to the host) comes with the cat
// link; the renderer's handle has none yet.
export function wireCatGlass(page) {
  page.catGlass = null;
}

// The raid overlay comes with the raids.
export function mountRaidOverlay() {}

// The catalog's roster rows come with the collection; until then the vault
// store's tank fish are handed over as they are.
export const toTankRoster = (fish) => fish.map((f) => (isObject(f) ? { ...f } : f));
