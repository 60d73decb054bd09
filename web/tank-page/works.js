// The drawn fish and drawn plants the tank shows, read from the records the
// studio writes. Fish are read with the drawing model's own validators;
// plants with the decor panel's lenient reader. Anything unreadable counts
// as no work, and one bad entry never hides the others.
import { readDrawState } from '../fish-lab/draw-model.js';
import { plantsInTank, readDrawPlants } from '../game/drawn-plants.js';
import { readStorage } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

const MAX_WORKS = 20;

// The drawn fish that swim in the tank (the legacy ink bag is not read).
export function drawnFishInTank() {
  return readDrawState(readStorage(STORAGE_KEYS.drawFish), { legacyBag: false }).fish.filter((fish) => fish.inTank);
}

// The drawn plants in the tank that have a picture.
export function drawnPlantsInTank() {
  return plantsInTank(readDrawPlants(readStorage(STORAGE_KEYS.drawPlant)).items).slice(0, MAX_WORKS);
}
