// Parts of the tank window that arrive with later features. They are called
// where the page needs them and do nothing yet.

// The catalog fish store's roster rows.
export { toTankRoster } from '../game/store.js';

// The cat glass controller (and its reports to the host) comes with the cat
// link; the renderer's handle has none yet.
export function wireCatGlass(page) {
  page.catGlass = null;
}

// The raid overlay comes with the raids.
export function mountRaidOverlay() {}
