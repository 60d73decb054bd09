// The logical ink grid behind a drawing layer: which collectible ink owns
// each cell, how much of it is there, and how much paint of any kind covers
// it. Measuring the grid gives what a drawing is made of and what it costs.
import { INK_BY_INDEX, INK_CATALOG, classifyCoverage } from '../ink-catalog.js';
import { INK_HEIGHT, INK_WIDTH } from './limits.js';

const MAX_INDEX = Math.max(...INK_CATALOG.inks.map((ink) => ink.index));

export function makeInkGrid(width = INK_WIDTH, height = INK_HEIGHT) {
  const cells = width * height;
  return {
    width,
    height,
    inkIdGrid: new Uint16Array(cells),
    inkAlphaGrid: new Uint8Array(cells),
    coverage: new Uint8Array(cells),
  };
}

// What is left of n after a layer of alpha a covers it.
const retain = (n, a) => Math.round((n * (255 - a)) / 255);

// One cell receiving alpha a (> 0) of ink `ink` (0: a free colour).
function paintCell(ids, alphas, coverage, i, a, ink, erase, replace) {
  if (erase) coverage[i] = retain(coverage[i], a);
  else if (replace) coverage[i] = a;
  else coverage[i] = a + retain(coverage[i], a);
  if (erase || ink === 0) {
    alphas[i] = replace ? 0 : retain(alphas[i], a);
  } else {
    alphas[i] = !replace && ids[i] === ink ? Math.max(a, alphas[i]) : a;
    ids[i] = ink;
  }
  if (alphas[i] === 0) ids[i] = 0;
}

const strengthOf = (opacity) => (Number.isFinite(opacity) ? Math.min(1, Math.max(0, opacity)) : 0);
const inkOf = (index) => (Number.isInteger(index) && index > 0 && index <= 0xffff ? index : 0);

// Paints one stroke, rendered alone at grid size (rgba), into the grid in
// place. index 0 paints a free colour, which never owns cells; replace is
// the flood fill, which sets the cell instead of adding to it.
export function paintInkGrid(base, rgba, index, opacity = 1, erase = false, replace = false) {
  const { inkIdGrid: ids, inkAlphaGrid: alphas, coverage } = base;
  const strength = strengthOf(opacity);
  const ink = inkOf(index);
  const cells = ids.length;
  for (let i = 0; i < cells; i++) {
    const a = Math.round(rgba[i * 4 + 3] * strength);
    if (a !== 0) paintCell(ids, alphas, coverage, i, a, ink, erase, replace);
  }
  return base;
}

// The same for a stroke that only reaches the cells of `region`
// {x, y, w, h, alpha}: a rectangle of cells with one alpha byte each, row
// by row. Cells outside it stay as they are.
export function paintInkRegion(base, region, index, opacity = 1, erase = false, replace = false) {
  const { inkIdGrid: ids, inkAlphaGrid: alphas, coverage, width } = base;
  const strength = strengthOf(opacity);
  const ink = inkOf(index);
  const { x, y, w, h, alpha } = region;
  for (let row = 0; row < h; row++) {
    const line = (y + row) * width + x;
    for (let col = 0; col < w; col++) {
      const a = Math.round(alpha[row * w + col] * strength);
      if (a !== 0) paintCell(ids, alphas, coverage, line + col, a, ink, erase, replace);
    }
  }
  return base;
}

// The line layer drawn over the colour layer, as one new grid; with
// `rect` {x, y, w, h} only its cells are drawn and the rest stay empty.
export function compositeInkGrid(colour, line, rect = null) {
  const out = makeInkGrid(line.width, line.height);
  const { x0, y0, x1, y1 } = cellSpan(line, rect);
  for (let y = y0; y < y1; y++) {
    for (let i = y * line.width + x0, end = y * line.width + x1; i < end; i++) compositeCell(colour, line, out, i);
  }
  return out;
}

// The cells of rect within the grid, as half-open spans.
function cellSpan(grid, rect) {
  if (!rect) return { x0: 0, y0: 0, x1: grid.width, y1: grid.height };
  const clamp = (v, most) => Math.min(most, Math.max(0, Math.floor(v)));
  return { x0: clamp(rect.x, grid.width), y0: clamp(rect.y, grid.height), x1: clamp(rect.x + rect.w, grid.width), y1: clamp(rect.y + rect.h, grid.height) };
}

function compositeCell(colour, line, out, i) {
  const a = line.coverage[i];
  const lineInk = line.inkIdGrid[i];
  const lowerInk = colour.inkIdGrid[i];
  let alpha;
  let id;
  if (lineInk !== 0) {
    alpha = lowerInk === lineInk ? Math.max(line.inkAlphaGrid[i], colour.inkAlphaGrid[i]) : line.inkAlphaGrid[i];
    id = lineInk;
  } else {
    alpha = retain(colour.inkAlphaGrid[i], a);
    id = lowerInk;
  }
  out.inkAlphaGrid[i] = alpha;
  out.inkIdGrid[i] = alpha === 0 ? 0 : id;
  out.coverage[i] = a + retain(colour.coverage[i], a);
}

function sumsById(sums) {
  const out = {};
  for (let index = 1; index < sums.length; index++) {
    const ink = INK_BY_INDEX[index];
    if (ink && sums[index] > 0) out[ink.id] = sums[index] / 255;
  }
  return out;
}

// Pixels of the grid, of each ink, and of each ink beyond what the baseline
// (the work as loaded for editing) already held in the same cells.
export function measureInkGrid(grid, baseline = null) {
  const { inkIdGrid: ids, inkAlphaGrid: alphas, coverage } = grid;
  const paidBase = baseline && baseline.inkIdGrid.length === ids.length ? baseline : null;
  const held = new Float64Array(MAX_INDEX + 1);
  const added = new Float64Array(MAX_INDEX + 1);
  let covered = 0;
  for (let i = 0; i < ids.length; i++) {
    covered += coverage[i];
    const index = ids[i];
    if (index === 0 || index > MAX_INDEX) continue;
    const alpha = alphas[i];
    held[index] += alpha;
    const paid = paidBase && paidBase.inkIdGrid[i] === index ? paidBase.inkAlphaGrid[i] : 0;
    if (alpha > paid) added[index] += alpha - paid;
  }
  return { totalPixels: covered / 255, byInk: sumsById(held), spent: sumsById(added) };
}

// Integer sums of the line layer drawn over the colour layer, measured
// against the baseline, over the cells of `rect` {x, y, w, h} (the whole
// grid without one): the same as measureInkGrid(compositeInkGrid(colour,
// line), baseline) but without building the composite, so a change to a
// few cells is measured by those cells alone. `covered` is the coverage
// sum, `held` and `added` the alpha sums by ink index.
export function sumInkLayers(colour, line, baseline = null, rect = null) {
  const { width, height } = line;
  const { x = 0, y = 0, w = width, h = height } = rect ?? {};
  const paidBase = baseline && baseline.inkIdGrid.length === line.inkIdGrid.length ? baseline : null;
  const held = new Float64Array(MAX_INDEX + 1);
  const added = new Float64Array(MAX_INDEX + 1);
  const { coverage: lineCover, inkIdGrid: lineIds, inkAlphaGrid: lineAlphas } = line;
  const { coverage: lowerCover, inkIdGrid: lowerIds, inkAlphaGrid: lowerAlphas } = colour;
  const paidIds = paidBase?.inkIdGrid;
  const paidAlphas = paidBase?.inkAlphaGrid;
  let covered = 0;
  for (let row = y; row < y + h; row++) {
    for (let i = row * width + x, end = i + w; i < end; i++) {
      const a = lineCover[i];
      const lineInk = lineIds[i];
      const lowerInk = lowerIds[i];
      const lowerAlpha = lowerAlphas[i];
      const lowerCovered = lowerCover[i];
      let alpha;
      let index;
      if (lineInk !== 0) {
        alpha = lowerInk === lineInk ? Math.max(lineAlphas[i], lowerAlpha) : lineAlphas[i];
        index = lineInk;
      } else {
        alpha = lowerAlpha === 0 ? 0 : retain(lowerAlpha, a);
        index = lowerInk;
      }
      covered += a + (lowerCovered === 0 ? 0 : retain(lowerCovered, a));
      if (alpha === 0 || index === 0 || index > MAX_INDEX) continue;
      held[index] += alpha;
      const paid = paidIds && paidIds[i] === index ? paidAlphas[i] : 0;
      if (alpha > paid) added[index] += alpha - paid;
    }
  }
  return { covered, held, added };
}

// `sums` with `minus` taken away and `plus` added, as new sums.
export function shiftInkSums(sums, minus, plus) {
  const held = sums.held.slice();
  const added = sums.added.slice();
  for (let i = 0; i < held.length; i++) {
    held[i] += plus.held[i] - minus.held[i];
    added[i] += plus.added[i] - minus.added[i];
  }
  return { covered: sums.covered + plus.covered - minus.covered, held, added };
}

// The measurement of sums, as measureInkGrid answers it.
export function inkMeasurement(sums) {
  return { totalPixels: sums.covered / 255, byInk: sumsById(sums.held), spent: sumsById(sums.added) };
}

// The stored statistics of a work: each ink's share and effect level, and
// the ink whose effect takes the whole fish.
export function makeInkStats(totalPixels, amounts = {}) {
  const byInk = {};
  let awakening = null;
  for (const ink of INK_CATALOG.inks) {
    const pixels = amounts?.[ink.id];
    if (!Number.isFinite(pixels) || !(pixels > 0)) continue;
    const { ratio, level } = classifyCoverage(pixels, totalPixels);
    byInk[ink.id] = { pixels, ratio, level };
    if (level !== 'awakening') continue;
    if (!awakening || ink.tier > awakening.tier || (ink.tier === awakening.tier && ratio > awakening.ratio)) {
      awakening = { id: ink.id, tier: ink.tier, ratio };
    }
  }
  return { totalPixels, byInk, awakeningInkId: awakening ? awakening.id : null };
}

const wordAt = (grid, i) => grid.inkIdGrid[i] * 65536 + grid.inkAlphaGrid[i] * 256 + grid.coverage[i];

// A compact copy for the undo stack: one 24-bit word a cell, run-length
// coded when that is shorter.
export function packInkGrid(grid) {
  const size = grid.inkIdGrid.length;
  const pairs = [];
  for (let i = 0; i < size && pairs.length < size;) {
    const word = wordAt(grid, i);
    let end = i + 1;
    while (end < size && wordAt(grid, end) === word) end++;
    pairs.push(end - i, word);
    i = end;
  }
  if (pairs.length < size) return { size, runs: true, words: Uint32Array.from(pairs) };
  const words = new Uint32Array(size);
  for (let i = 0; i < size; i++) words[i] = wordAt(grid, i);
  return { size, runs: false, words };
}

// The grid back from its packed copy, or null when the copy does not fit a
// grid of this size.
export function unpackInkGrid(packed, width = INK_WIDTH, height = INK_HEIGHT) {
  const grid = makeInkGrid(width, height);
  const size = grid.inkIdGrid.length;
  if (!packed || packed.size !== size || !packed.words) return null;
  const { words } = packed;
  const put = (i, word) => {
    grid.inkIdGrid[i] = word >>> 16;
    grid.inkAlphaGrid[i] = (word >>> 8) & 255;
    grid.coverage[i] = word & 255;
  };
  if (!packed.runs) {
    if (words.length !== size) return null;
    for (let i = 0; i < size; i++) put(i, words[i]);
    return grid;
  }
  let at = 0;
  for (let p = 0; p + 1 < words.length; p += 2) {
    const count = words[p];
    if (!(count > 0) || at + count > size) return null;
    for (let end = at + count; at < end; at++) put(at, words[p + 1]);
  }
  return at === size && words.length % 2 === 0 ? grid : null;
}

// The ink map image of exported art: each output pixel samples the grid at
// its centre (no filtering) and carries the ink index in red and its alpha,
// never above the art's own, in green.
export function encodeInkMap(grid, box, outW, outH, scaleX, scaleY, mirror, rgba) {
  const out = new Uint8ClampedArray(outW * outH * 4);
  // The grid column of each output column (-1 outside the grid); rows are
  // found once a row.
  const cols = new Int32Array(outW);
  for (let x = 0; x < outW; x++) {
    const sampleX = mirror ? outW - 1 - x : x;
    const col = Math.floor(Math.floor(box.x + ((sampleX + 0.5) * box.w) / outW) / scaleX);
    cols[x] = col >= 0 && col < grid.width ? col : -1;
  }
  const { inkIdGrid: ids, inkAlphaGrid: alphas } = grid;
  for (let y = 0; y < outH; y++) {
    const sourceY = Math.floor(box.y + ((y + 0.5) * box.h) / outH);
    const row = Math.floor(sourceY / scaleY);
    const inside = row >= 0 && row < grid.height;
    const first = row * grid.width;
    for (let x = 0; x < outW; x++) {
      const o = (y * outW + x) * 4;
      let alpha = 0;
      let index = 0;
      if (inside && cols[x] >= 0) {
        const cell = first + cols[x];
        index = ids[cell];
        alpha = index > 0 && index < 256 ? Math.min(alphas[cell], rgba[o + 3]) : 0;
      }
      out[o] = alpha > 0 ? index : 0;
      out[o + 1] = alpha;
      out[o + 3] = 255;
    }
  }
  return out;
}
