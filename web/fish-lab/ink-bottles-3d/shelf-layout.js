// The cabinet's arrangement: which gallery rows stand on which shelf, where
// each bottle stands, how big and how turned, and the texts of the brass
// plates. Pure, runs in node.
import { INK_BY_ID } from '../ink-catalog.js';
import { localizedId, text } from '../../locale.js';
import { HIGH_KINDS } from './kinds.js';
import { rowVisual } from './fill.js';
import { plateCode } from '../ink-plates.js';

export const SHELF = Object.freeze({
  low: Object.freeze({
    groups: [
      [1, 2],
      [3, 4],
    ],
    perRow: 6,
    rowGap: 2.13,
  }),
  high: Object.freeze({ groups: [[6, 7], [5]], perRow: 5, rowGap: 3.04 }),
});

const SPACING = Object.freeze({ 6: 1.96, 5: 2.34, 4: 2.66 });
const OTHER_SPACING = 2.38;
const TIER_SPLIT = 0.32;
const SCALE = Object.freeze({ low: { 1: 0.88, 2: 0.77, 3: 0.77, 4: 0.73 }, high: { 5: 1.15, 6: 0.97, 7: 1.0 } });

export const EMPTY_PLATE_WORD = 'NO SPECIMENS';

export function filterOf(tierFilter) {
  return tierFilter === 'high' ? 'high' : 'low';
}

export { plateCode };

export function plateTexts(ink, language) {
  return { name: localizedId('ink', ink.id, language), code: plateCode(ink) };
}

export function emptyPlateTexts(language) {
  return { name: text('noSpecimens', language), code: EMPTY_PLATE_WORD };
}

export function bottleScale(ink, filter) {
  return SCALE[filter][ink.tier] ?? 1;
}

export function startTurn(ink) {
  if (ink.tier === 3) return 0.32;
  if (ink.tier === 2) return -0.21;
  if (ink.style === 'prism') return -0.08;
  return 0.035;
}

function order(filter, a, b) {
  if (filter === 'high') return HIGH_KINDS.indexOf(a.style) - HIGH_KINDS.indexOf(b.style);
  return a.index - b.index;
}

// Shelves of the cabinet: arrays of {row, ink}; rows naming no catalog
// ink, or a tier outside the filter, are left out; one row per ink.
export function shelfRows(rows, tierFilter) {
  const filter = filterOf(tierFilter);
  const { groups, perRow } = SHELF[filter];
  const seen = new Set();
  const byGroup = groups.map(() => []);
  for (const row of Array.isArray(rows) ? rows : []) {
    const ink = typeof row?.inkId === 'string' && Object.hasOwn(INK_BY_ID, row.inkId) ? INK_BY_ID[row.inkId] : null;
    if (!ink || seen.has(ink.id)) continue;
    const group = groups.findIndex((tiers) => tiers.includes(ink.tier));
    if (group < 0) continue;
    seen.add(ink.id);
    byGroup[group].push({ row, ink });
  }
  const shelves = [];
  for (const entries of byGroup) {
    entries.sort((a, b) => order(filter, a.ink, b.ink));
    for (let k = 0; k < entries.length; k += perRow) shelves.push(entries.slice(k, k + perRow));
  }
  return shelves;
}

function spacingFor(count) {
  return SPACING[count] ?? OTHER_SPACING;
}

// Every bottle's place: {row, ink, x, y, shelf, column, scale, turn,
// visual}, the first shelf at the top; and the cabinet's extent. A shelf
// of six that changes tier in its middle gets a little gap there.
export function shelfLayout(rows, tierFilter) {
  const filter = filterOf(tierFilter);
  const shelves = shelfRows(rows, tierFilter);
  const { rowGap } = SHELF[filter];
  const items = [];
  let width = 0;
  shelves.forEach((entries, shelf) => {
    const spacing = spacingFor(entries.length);
    const xs = entries.map((_, k) => k * spacing);
    if (entries.length === 6) {
      const change = entries.findIndex((e, k) => k > 0 && e.ink.tier !== entries[k - 1].ink.tier);
      if (change > 0) for (let k = change; k < xs.length; k++) xs[k] += TIER_SPLIT;
    }
    const span = xs.length ? xs.at(-1) : 0;
    width = Math.max(width, span + spacing);
    const y = -shelf * rowGap;
    entries.forEach(({ row, ink }, column) => {
      items.push({
        row,
        ink,
        shelf,
        column,
        x: xs[column] - span / 2,
        y,
        scale: bottleScale(ink, filter),
        turn: startTurn(ink),
        visual: rowVisual(row),
      });
    });
  });
  return { items, shelves: shelves.length, rowGap, width, height: Math.max(1, shelves.length) * rowGap };
}

// The zoom that brings a selected bottle close.
export function selectionZoom(viewHeight, scale) {
  return Math.max(1, viewHeight / (scale * 3.16));
}

// The bottle an arrow key moves to from `index`: left and right along the
// order, up and down to the nearest bottle of the next shelf.
export function neighbour(items, index, key) {
  if (items.length === 0) return -1;
  if (index < 0 || index >= items.length) return 0;
  if (key === 'ArrowLeft') return Math.max(0, index - 1);
  if (key === 'ArrowRight') return Math.min(items.length - 1, index + 1);
  const step = key === 'ArrowUp' ? -1 : key === 'ArrowDown' ? 1 : 0;
  if (step === 0) return index;
  const from = items[index];
  let best = index;
  let bestDistance = Infinity;
  items.forEach((item, k) => {
    if (item.shelf !== from.shelf + step) return;
    const d = Math.abs(item.x - from.x);
    if (d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  });
  return best;
}
