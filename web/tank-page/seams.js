// Parts of the tank window that arrive with later features. They are called
// where the page needs them and do nothing yet.

// The catalog fish store's roster rows.
export { toTankRoster } from '../game/store.js';

// The raid overlay comes with the raids.
export function mountRaidOverlay() {}
