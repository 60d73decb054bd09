// Parts of the tank window that arrive with later features. They are called
// where the page needs them and do nothing yet.
import { isObject } from './works.js';

// The wallpaper backdrop of the attached mini tank (`shown` when attached
// with the backing on); until the host captures the wallpaper it stays
// hidden and the tank stands on its own see-through window.
export function updateBackdrop(page, shown) {
  page.els.backdrop.hidden = true;
}

export function refreshBackdrop() {}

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
