// Which bottle an ink gets: its kind (the tier for tiers 1-4, else the
// ink's style), the seed of its random details and, for tier 3, which of
// the four silhouettes. Pure data, runs in node.
import { INK_BY_ID } from '../ink-catalog.js';

export const HIGH_KINDS = Object.freeze(['prism', 'nebula', 'soulflame', 'thunder', 'ice', 'sakura', 'bubble', 'coin', 'firefly']);
export const TIER3_SHAPES = Object.freeze(['orb', 'swan', 'double', 'diamond']);

// The catalog ink for an ink record or an id; anything else is a caller's
// mistake and throws before any canvas is touched.
export function resolveInk(inkOrId) {
  const id = typeof inkOrId === 'string' ? inkOrId : inkOrId?.id;
  const ink = typeof id === 'string' && Object.hasOwn(INK_BY_ID, id) ? INK_BY_ID[id] : null;
  if (!ink) throw new TypeError(`no catalog ink ${JSON.stringify(typeof id === 'string' ? id : String(inkOrId))}`);
  return ink;
}

export function bottleKind(ink) {
  return ink.tier <= 4 ? String(ink.tier) : ink.style;
}

// Seed of the bottle's random details: the same bottle every time.
export function bottleSeed(ink) {
  return 235 + ink.index;
}

// The silhouette a profile is built from: tier 3 alternates four so that
// neighbours on the shelf differ.
export function shapeOf(ink) {
  const kind = bottleKind(ink);
  return kind === '3' ? `3-${TIER3_SHAPES[ink.index % 4]}` : kind;
}
