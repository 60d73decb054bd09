// Sizes and keys the drawing board, the stores and their readers agree on.
import { INK_CATALOG } from '../ink-catalog.js';
import { STORAGE_KEYS } from '../../lib/storage-keys.js';

export const MAX_FISH = 20;
export const MAX_PLANTS = 20;
export const MAX_PNG_URL = 400_000;
export const INK_WIDTH = INK_CATALOG.logicalWidth;
export const INK_HEIGHT = INK_CATALOG.logicalHeight;
export const M22_SAVE = STORAGE_KEYS.drawFish;
export const M24_PLANT_SAVE = STORAGE_KEYS.drawPlant;

// The largest art each kind of work may carry.
export const FISH_IMAGE_LIMIT = Object.freeze({ width: 1024, height: 720 });
export const PLANT_IMAGE_LIMIT = Object.freeze({ width: 1024, height: 1024 });
