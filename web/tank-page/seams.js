// What the tank window takes from the modules of other features.

// The catalog fish store's roster rows.
export { toTankRoster } from '../game/store.js';
