// Loading a saved work back onto the board: where its art goes, and the
// colour layer's ink grid rebuilt from the art and its ink map (or, for
// older works, from one mask per ink).
import { computeImportFitRect } from '../draw-model.js';
import { INK_BY_ID, normalizeInkId } from '../ink-catalog.js';
import { MAP_INDEXES } from './work-export.js';

export const LOAD_PADDING = 8;

// Centred at its own size when it fits the board, else fitted inside a
// padding of 8.
export function placeArt(width, height, boardW, boardH) {
  if (width <= boardW && height <= boardH) {
    return { x: Math.round((boardW - width) / 2), y: Math.round((boardH - height) / 2), w: width, h: height };
  }
  return computeImportFitRect(width, height, boardW, boardH, LOAD_PADDING);
}

// grid: an empty ink grid of the board (each cell 2 x 2 board pixels);
// layer: the colour layer's RGBA after the art was drawn; place: the art's
// rectangle on the board; art: {width, height}; inkMap: the map's RGBA at
// the art's size or null; masks: [{id, data}] at the art's size. Fills the
// grid in place and answers it.
export function gridFromArt(grid, layer, boardW, place, art, inkMap, masks = []) {
  const { width: gw, height: gh, coverage, inkIdGrid: ids, inkAlphaGrid: alphas } = grid;
  const cellW = boardW / gw;
  const boardH = (layer.length / 4 / boardW) | 0;
  const cellH = boardH / gh;
  const legacy = inkMap ? [] : masks.map((m) => ({ index: INK_BY_ID[normalizeInkId(m.id)]?.index ?? 0, data: m.data })).filter((m) => m.index > 0);
  for (let row = 0; row < gh; row++) {
    for (let col = 0; col < gw; col++) {
      const cell = row * gw + col;
      // Coverage: the mean alpha of the cell's board pixels.
      let sum = 0;
      let count = 0;
      for (let y = Math.floor(row * cellH); y < Math.floor((row + 1) * cellH); y++) {
        for (let x = Math.floor(col * cellW); x < Math.floor((col + 1) * cellW); x++) {
          sum += layer[(y * boardW + x) * 4 + 3];
          count++;
        }
      }
      const cover = count > 0 ? Math.round(sum / count) : 0;
      coverage[cell] = cover;
      ids[cell] = 0;
      alphas[cell] = 0;
      if (cover === 0) continue;
      // The art pixel under the cell's centre, without interpolation.
      const ax = Math.floor((((col + 0.5) * cellW - place.x) / place.w) * art.width);
      const ay = Math.floor((((row + 0.5) * cellH - place.y) / place.h) * art.height);
      if (ax < 0 || ay < 0 || ax >= art.width || ay >= art.height) continue;
      const p = (ay * art.width + ax) * 4;
      if (inkMap) {
        const index = inkMap[p];
        if (!MAP_INDEXES.has(index) || inkMap[p + 3] !== 255) continue;
        const alpha = Math.min(inkMap[p + 1], cover);
        if (alpha === 0) continue;
        ids[cell] = index;
        alphas[cell] = alpha;
        continue;
      }
      let best = 0;
      for (const mask of legacy) {
        const a = mask.data[p + 3];
        if (a > best) {
          best = a;
          ids[cell] = mask.index;
        }
      }
      alphas[cell] = Math.min(best, cover);
      if (alphas[cell] === 0) ids[cell] = 0;
    }
  }
  return grid;
}
