// Fill levels and display states: the sums every view shares. Pure.
import { INK_CATALOG } from '../ink-catalog.js';

const EMPTY_RESIDUE = 1e-9;
const LEAST_SHOWN_FILL = 0.08;

// Only finite numbers count; NaN or Infinity would give NaN geometry and a
// level above 1 would overflow the neck.
export function toLevel(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.min(1, Math.max(0, value));
}

// The display state of a bottle from its options; fill defaults to full.
export function bottleState({ fillLevel = 1, emptyKeepsake = false, locked = false } = {}) {
  return { fillLevel: toLevel(fillLevel), emptyKeepsake: emptyKeepsake === true, locked: locked === true };
}

// The liquid actually shown: none when empty or locked.
export function shownLevel(state) {
  return state.locked || state.emptyKeepsake ? 0 : toLevel(state.fillLevel);
}

// Floor and surface of the liquid from the lowest point of the kind's
// liquid profile (y0) and its fill top below the neck.
export function liquidSpan(y0, fillTop, level) {
  const floor = y0 + 0.028;
  const surface = y0 + 0.055 + (fillTop - y0 - 0.055) * toLevel(level);
  return { floor, surface };
}

// Thumbnail memory is keyed by a bucket of the fill, so levels that draw
// alike share one picture and the cache stays small.
export function fillBucket(fill) {
  const level = toLevel(fill);
  return level >= 1 ? 100 : Math.min(99, Math.round(level * 100));
}

export function thumbKey(id, options = {}) {
  const state = bottleState(options);
  return `${id}|${fillBucket(state.fillLevel)}|${state.locked ? 1 : 0}|${state.emptyKeepsake ? 1 : 0}`;
}

// The bottle of a gallery row: a little ink still shows as a visible
// level; locked only when never owned and never emptied.
export function rowVisual(row) {
  const remaining = typeof row?.remainingPixels === 'number' && Number.isFinite(row.remainingPixels) ? row.remainingPixels : 0;
  const emptied = typeof row?.emptiedCount === 'number' && row.emptiedCount > 0;
  const fillLevel = remaining > EMPTY_RESIDUE ? Math.max(LEAST_SHOWN_FILL, Math.min(1, remaining / INK_CATALOG.bottleCapacity)) : 0;
  const locked = row?.unlocked !== true && !emptied;
  return { fillLevel, locked, emptyKeepsake: fillLevel === 0 && !locked };
}
