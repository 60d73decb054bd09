// What the ink gallery shows for the board's rows: its two floors, the
// counters, and a bottle's fill text and use button. Pure, runs in node.
import { INK_BY_ID, INK_CATALOG, isTierComingSoon } from '../../../fish-lab/ink-catalog.js';
import { bottleVisual } from '../../../fish-lab/draw-board/bottle-art.js';

export const FLOORS = Object.freeze({
  low: Object.freeze({ tiers: Object.freeze([1, 2, 3, 4]) }),
  high: Object.freeze({ tiers: Object.freeze([7, 6, 5]) }),
});
export const FLOOR_NAMES = Object.freeze(['low', 'high']);
export const FLOOR_LABELS = Object.freeze({ low: 'galleryLow', high: 'galleryHigh' });

const CAPACITY = INK_CATALOG.bottleCapacity;
const count = (value) => (Number.isSafeInteger(value) && value > 0 ? value : 0);
const pixels = (value) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

// The board's rows checked: one per catalog ink, in catalog order, with
// numbers that are numbers and works that are names. Rows naming no ink
// are dropped; an ink without a row counts as never seen.
export function readRows(rows) {
  const given = new Map();
  for (const row of Array.isArray(rows) ? rows : []) {
    const id = typeof row?.inkId === 'string' && Object.hasOwn(INK_BY_ID, row.inkId) ? row.inkId : null;
    if (id && !given.has(id)) given.set(id, row);
  }
  return INK_CATALOG.inks.map((ink) => {
    const row = given.get(ink.id) ?? {};
    const works = Array.isArray(row.works) ? row.works.filter((name) => typeof name === 'string' && name !== '') : [];
    return Object.freeze({
      inkId: ink.id,
      unlocked: row.unlocked === true,
      remainingPixels: pixels(row.remainingPixels),
      consumedPixels: pixels(row.consumedPixels),
      emptiedCount: count(row.emptiedCount),
      works: Object.freeze(works),
    });
  });
}

export const floorOf = (name) => (name === 'high' ? 'high' : 'low');

// The rows of a floor: tier by tier in the floor's order, catalog order
// within a tier.
export function floorRows(rows, floor) {
  const { tiers } = FLOORS[floorOf(floor)];
  return tiers.flatMap((tier) => rows.filter((row) => INK_BY_ID[row.inkId]?.tier === tier));
}

// Collected: inks owned or emptied before; emptied: every bottle used up.
export function counters(rows) {
  return {
    collected: rows.filter((row) => row.unlocked || row.emptiedCount > 0).length,
    total: INK_CATALOG.inks.length,
    emptied: rows.reduce((sum, row) => sum + row.emptiedCount, 0),
  };
}

// The share of a bottle that is left, as a whole percentage: a full bottle
// (or more) is 100, a drop is at least 1, anything short of full at most 99.
export function fillPercent(remainingPixels) {
  const ratio = pixels(remainingPixels) / CAPACITY;
  if (ratio >= 1) return 100;
  if (ratio === 0) return 0;
  return Math.max(1, Math.min(99, Math.round(ratio * 100)));
}

// The fill line of a bottle: {key, vars}.
export function fillText(row) {
  const ink = INK_BY_ID[row.inkId];
  const visual = bottleVisual(row);
  if (!row.unlocked && isTierComingSoon(ink?.tier)) return { key: 'comingSoon' };
  if (visual.locked) return { key: 'galleryLocked' };
  if (visual.emptyKeepsake) return { key: 'galleryKeepsake' };
  return { key: 'galleryFill', vars: { percent: fillPercent(row.remainingPixels) } };
}

// The detail's button: an owned ink is drawn with, another one tried; the
// board takes no ink of a tier that is still to come unless it is owned.
export function useButton(row) {
  const ink = INK_BY_ID[row.inkId];
  return { key: row.unlocked ? 'galleryUse' : 'galleryTry', disabled: !row.unlocked && isTierComingSoon(ink?.tier) };
}
