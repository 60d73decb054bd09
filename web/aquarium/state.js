// The tank state record the parts share: what the handle has been told,
// what follows from it (volume, swim bounds, orbit limits, host size) and
// the counters the diagnostics read.
import { MAX_BUFFER_PIXELS } from './render-size.js';
import { INITIAL_BOUNDS, orbitDistanceLimits, tankVolume } from './tiers.js';

export function createTankState(aspect) {
  const volume = tankVolume('mini', 'orbit3d', aspect);
  return {
    tier: null,
    view: 'orbit3d',
    coverage: null,
    viewMode: null,
    scene: 'day',
    sleeping: false,
    contextLost: false,
    frame: 0,
    ripples: 0,
    fxBrightness: 'standard',
    drawFish: [],
    roster: [],
    decorItems: [],
    decorPuff: null,
    // What the fish steer around, as the decor scene last measured it.
    decorObstacles: [],
    plants: [],
    dragPreview: null,
    fishPointer: null,
    desktopPointer: null,
    foodDrops: 0,
    wanted: 0,
    volume,
    bounds: INITIAL_BOUNDS,
    limits: orbitDistanceLimits(volume, 'orbit3d'),
    hostWidth: 0,
    hostHeight: 0,
    // The drawing buffer's pixel budget; smaller while the tank starts.
    bufferPixels: MAX_BUFFER_PIXELS,
    // Shadow maps are redrawn on the next frame whatever its number.
    shadowsDirty: true,
  };
}
