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

// The narrowest the cabinet is drawn, and the room the camera leaves
// around it, in shelf units.
export const LEAST_WIDTH = 6;
export const FRAME_MARGIN = 0.9;
// The space between two bays, and how much larger two bays must draw the
// bottles before they are used.
const BAY_GAP = 1;
const BAY_GAIN = 1.1;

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

// A shelf's bottle positions from its left end, and its width.
function shelfXs(entries) {
  const spacing = spacingFor(entries.length);
  const xs = entries.map((_, k) => k * spacing);
  if (entries.length === 6) {
    const change = entries.findIndex((e, k) => k > 0 && e.ink.tier !== entries[k - 1].ink.tier);
    if (change > 0) for (let k = change; k < xs.length; k++) xs[k] += TIER_SPLIT;
  }
  const span = xs.length ? xs.at(-1) : 0;
  return { xs, span, width: span + spacing };
}

// Every bottle's place: {row, ink, x, y, shelf, bay, level, column, scale,
// turn, visual}, the first shelf at the top; the boards {x, y, width}; and
// the cabinet's extent. A shelf of six that changes tier in its middle gets
// a little gap there. With two bays the second group of tiers stands in a
// bay of its own to the right of the first (`level` counts shelves within
// a bay); with one, the groups stand one under the other.
export function shelfLayout(rows, tierFilter, bays = 1) {
  const filter = filterOf(tierFilter);
  const shelves = shelfRows(rows, tierFilter);
  const { rowGap } = SHELF[filter];
  const twoBays = bays === 2 && new Set(shelves.map((entries) => groupOf(filter, entries))).size === 2;
  const measured = shelves.map(shelfXs);
  const bayWidth = Math.max(0, ...measured.map((m) => m.width));
  const bayCount = twoBays ? 2 : 1;
  const bayX = (bay) => (twoBays ? (bay - 0.5) * (bayWidth + BAY_GAP) : 0);
  const items = [];
  const boards = [];
  const levels = [0, 0];
  shelves.forEach((entries, shelf) => {
    const bay = twoBays ? groupOf(filter, entries) : 0;
    const level = levels[bay]++;
    const { xs, span } = measured[shelf];
    const y = -level * rowGap;
    boards.push({ x: bayX(bay), y, width: twoBays ? bayWidth : null });
    entries.forEach(({ row, ink }, column) => {
      items.push({
        row,
        ink,
        shelf,
        bay,
        level,
        column,
        x: bayX(bay) + xs[column] - span / 2,
        y,
        scale: bottleScale(ink, filter),
        turn: startTurn(ink),
        visual: rowVisual(row),
      });
    });
  });
  const width = bayCount * bayWidth + (bayCount - 1) * BAY_GAP;
  const height = Math.max(1, ...levels) * rowGap;
  return { items, boards, bays: bayCount, shelves: shelves.length, rowGap, width, height };
}

// The group of tiers a shelf's bottles belong to (0 or 1).
function groupOf(filter, entries) {
  const tier = entries[0]?.ink.tier;
  return SHELF[filter].groups.findIndex((tiers) => tiers.includes(tier));
}

// How large the cabinet is drawn in a view of the aspect: the view
// height's share of one shelf unit, as the camera frames it.
export function drawnScale(layout, aspect) {
  const safe = Number.isFinite(aspect) && aspect > 0 ? aspect : 1;
  return Math.min(1 / (layout.height + FRAME_MARGIN), safe / (Math.max(layout.width, LEAST_WIDTH) + FRAME_MARGIN));
}

// The layout that draws the bottles largest in a view of the aspect: a
// wide view puts the two groups of tiers side by side, when that draws
// them clearly larger than one under the other.
export function fittedShelfLayout(rows, tierFilter, aspect) {
  const single = shelfLayout(rows, tierFilter, 1);
  const double = shelfLayout(rows, tierFilter, 2);
  if (double.bays !== 2) return single;
  return drawnScale(double, aspect) > drawnScale(single, aspect) * BAY_GAIN ? double : single;
}

// The zoom that brings a selected bottle close.
export function selectionZoom(viewHeight, scale) {
  return Math.max(1, viewHeight / (scale * 3.16));
}

// The bottle an arrow key moves to from `index`: left and right along the
// order, up and down to the nearest bottle of the next shelf in its bay.
export function neighbour(items, index, key) {
  if (items.length === 0) return -1;
  if (index < 0 || index >= items.length) return 0;
  if (key === 'ArrowLeft') return Math.max(0, index - 1);
  if (key === 'ArrowRight') return Math.min(items.length - 1, index + 1);
  const step = key === 'ArrowUp' ? -1 : key === 'ArrowDown' ? 1 : 0;
  if (step === 0) return index;
  const from = items[index];
  const bayOf = (item) => item.bay ?? 0;
  const levelOf = (item) => item.level ?? item.shelf;
  let best = index;
  let bestDistance = Infinity;
  items.forEach((item, k) => {
    if (bayOf(item) !== bayOf(from) || levelOf(item) !== levelOf(from) + step) return;
    const d = Math.abs(item.x - from.x);
    if (d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  });
  return best;
}
