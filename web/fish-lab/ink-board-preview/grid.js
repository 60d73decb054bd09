// The overlay's cell grid: a coarse copy of the board's ink ids, the inks it
// holds with their boxes, and the masks each ink's effect is cut to.
import { INK_BY_INDEX } from '../ink-catalog.js';

export const OVERLAY_W = 240;
export const OVERLAY_H = 160;
export const OVERLAY_CELLS = OVERLAY_W * OVERLAY_H;
// An ink map image marks a painted pixel by its green channel.
export const RGBA_INK_MIN_GREEN = 16;
const RIM_ALPHA = 110;
const RIM_REACH = 3;

function validSize(w, h, length) {
  return Number.isInteger(w) && Number.isInteger(h) && w > 0 && h > 0 && w * h <= length;
}

// Samples the top-left source cell of every overlay cell into `out`. A
// source whose size does not match its length counts as empty.
export function downsampleIds(ids, w, h, out) {
  if (!ids || !validSize(w, h, ids.length)) return out.fill(0);
  for (let y = 0; y < OVERLAY_H; y += 1) {
    const row = Math.floor((y * h) / OVERLAY_H) * w;
    for (let x = 0; x < OVERLAY_W; x += 1) {
      const id = ids[row + Math.floor((x * w) / OVERLAY_W)];
      out[y * OVERLAY_W + x] = Number.isInteger(id) && id > 0 ? id : 0;
    }
  }
  return out;
}

export function downsampleRgba(rgba, w, h, out) {
  if (!rgba || !validSize(w, h, Math.floor(rgba.length / 4))) return out.fill(0);
  for (let y = 0; y < OVERLAY_H; y += 1) {
    const row = Math.floor((y * h) / OVERLAY_H) * w;
    for (let x = 0; x < OVERLAY_W; x += 1) {
      const p = (row + Math.floor((x * w) / OVERLAY_W)) * 4;
      out[y * OVERLAY_W + x] = rgba[p + 1] >= RGBA_INK_MIN_GREEN ? rgba[p] : 0;
    }
  }
  return out;
}

// The catalog inks present with at least two cells, each with its cell
// count and inclusive bounding box, in index order.
export function collectInks(cells) {
  const found = new Map();
  for (let i = 0; i < OVERLAY_CELLS; i += 1) {
    const index = cells[i];
    if (index === 0) continue;
    const x = i % OVERLAY_W;
    const y = (i - x) / OVERLAY_W;
    const entry = found.get(index);
    if (entry) {
      entry.count += 1;
      if (x < entry.x0) entry.x0 = x;
      if (x > entry.x1) entry.x1 = x;
      entry.y1 = y;
    } else {
      found.set(index, { index, count: 1, x0: x, y0: y, x1: x, y1: y });
    }
  }
  return [...found.values()]
    .filter((entry) => INK_BY_INDEX[entry.index] && entry.count >= 2)
    .sort((a, b) => a.index - b.index)
    .map((entry) => ({ ...entry, ink: INK_BY_INDEX[entry.index] }));
}

const holds = (cells, x, y, index) => x >= 0 && y >= 0 && x < OVERLAY_W && y < OVERLAY_H && cells[y * OVERLAY_W + x] === index;

// A rim cell sits on the ink's edge and inside a broad patch, so that thin
// strokes are left without a rim.
export function isRimCell(cells, x, y) {
  const index = cells[y * OVERLAY_W + x];
  if (index === 0) return false;
  const onBorder = x === 0 || y === 0 || x === OVERLAY_W - 1 || y === OVERLAY_H - 1;
  const edge = onBorder || !holds(cells, x - 1, y, index) || !holds(cells, x + 1, y, index) || !holds(cells, x, y - 1, index) || !holds(cells, x, y + 1, index);
  if (!edge) return false;
  const wide = holds(cells, x - RIM_REACH, y, index) || holds(cells, x + RIM_REACH, y, index);
  const tall = holds(cells, x, y - RIM_REACH, index) || holds(cells, x, y + RIM_REACH, index);
  return wide && tall;
}

// Rewrites the masks (RGBA bytes, overlay-sized) inside the ink's box only.
// `rim` may be null for inks that have no rim.
export function writeMasks(cells, entry, fill, rim) {
  for (let y = entry.y0; y <= entry.y1; y += 1) {
    for (let x = entry.x0; x <= entry.x1; x += 1) {
      const i = y * OVERLAY_W + x;
      const p = i * 4;
      const inside = cells[i] === entry.index;
      fill[p] = fill[p + 1] = fill[p + 2] = 255;
      fill[p + 3] = inside ? 255 : 0;
      if (!rim) continue;
      rim[p] = rim[p + 1] = rim[p + 2] = 255;
      rim[p + 3] = inside && isRimCell(cells, x, y) ? RIM_ALPHA : 0;
    }
  }
}

export function boxOf(entry) {
  return { x: entry.x0, y: entry.y0, w: entry.x1 - entry.x0 + 1, h: entry.y1 - entry.y0 + 1 };
}
