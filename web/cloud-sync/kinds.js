// The two kinds of drawn works: where each is stored, how its entries are
// checked, and the studio topic that tells the windows a store changed.
import { MAX_FISH, MAX_PLANTS, validateDrawFish, validateDrawPlant } from '../fish-lab/draw-model.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

export const WORK_KINDS = Object.freeze({
  fish: Object.freeze({
    kind: 'fish',
    key: STORAGE_KEYS.drawFish,
    list: 'fish',
    version: null,
    limit: MAX_FISH,
    idPattern: /^draw-[A-Za-z0-9_-]{1,72}$/,
    validate: validateDrawFish,
    topic: 'draw',
  }),
  plant: Object.freeze({
    kind: 'plant',
    key: STORAGE_KEYS.drawPlant,
    list: 'items',
    version: 1,
    limit: MAX_PLANTS,
    idPattern: /^plant-[A-Za-z0-9_-]{1,72}$/,
    validate: validateDrawPlant,
    topic: 'draw-plant',
  }),
});

export const KIND_NAMES = Object.freeze(Object.keys(WORK_KINDS));

export const kindOf = (name) => (Object.hasOwn(WORK_KINDS, name) ? WORK_KINDS[name] : null);
