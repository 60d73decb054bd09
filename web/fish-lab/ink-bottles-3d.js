// Ink bottles in 3D: one glass bottle per collectible ink whose liquid is
// the ink the user still holds, shown as the board's thumbnails, as a
// spotlight on a turning stand and as a cabinet of shelves. The parts live
// in ink-bottles-3d/; this module joins them. Load it only where WebGL 2
// works; callers treat any throw or lost context as "use the 2D bottles".
import { createBottle } from './ink-bottles-3d/bottle.js';
import { sharedModels } from './ink-bottles-3d/models.js';
import { createThumbCache } from './ink-bottles-3d/thumbs.js';
import { mountSpotlight } from './ink-bottles-3d/spotlight.js';
import { mountShelf } from './ink-bottles-3d/shelf.js';
import { setupBottleStudio } from './ink-bottles-3d/studio-lights.js';

export { setupBottleStudio };

// (ink or id, {fillLevel = 1, emptyKeepsake, locked, quality}) → the bottle.
export function createInkBottle3D(inkOrId, options = {}) {
  const bottle = createBottle(inkOrId, options);
  return {
    group: bottle.group,
    setFillLevel: bottle.setFillLevel,
    setEmptyKeepsake: bottle.setEmptyKeepsake,
    setLocked: bottle.setLocked,
    update: bottle.update,
    dispose: bottle.dispose,
  };
}

// Settles when every named model has loaded or failed.
export function preloadBottleModels(ids = sharedModels.ids()) {
  return Promise.all([...ids].map((id) => sharedModels.load(id))).then(() => undefined);
}

export function createBottleThumbCache(options = {}) {
  return createThumbCache(options);
}

export function mountBottleSpotlight(canvas, inkOrId, options = {}) {
  return mountSpotlight(canvas, inkOrId, options);
}

export function mountBottleShelf3D(container, rows, options = {}) {
  return mountShelf(container, rows, options);
}
