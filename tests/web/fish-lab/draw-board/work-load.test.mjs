import assert from 'node:assert/strict';
import { test } from 'node:test';
import { makeInkGrid } from '../../../../web/fish-lab/draw-model.js';
import { gridFromArt, placeArt } from '../../../../web/fish-lab/draw-board/work-load.js';

test('saved art is centred when it fits, else fitted inside 8 pixels', () => {
  const cases = [
    [[400, 300], { x: 280, y: 170, w: 400, h: 300 }],
    [[960, 640], { x: 0, y: 0, w: 960, h: 640 }],
    [[1024, 512], { x: 8, y: 8 + (624 - 472) / 2, w: 944, h: 472 }],
    [[500, 1000], { x: 480 - 156, y: 8, w: 312, h: 624 }],
  ];
  for (const [[w, h], place] of cases) assert.deepEqual(placeArt(w, h, 960, 640), place, `${w} x ${h}`);
});

// A board of 8 x 4 pixels over a grid of 4 x 2 cells; the art (4 x 2) is
// drawn at double size over the whole board, so art pixel (c, r) sits
// under cell (c, r).
function fixture(alphas) {
  const layer = new Uint8ClampedArray(8 * 4 * 4);
  for (let y = 0; y < 4; y++) for (let x = 0; x < 8; x++) layer[(y * 8 + x) * 4 + 3] = alphas[(y >> 1) * 4 + (x >> 1)];
  return layer;
}
const place = { x: 0, y: 0, w: 8, h: 4 };
const art = { width: 4, height: 2 };
const PEARL = 101;
const CYAN = 113;

function mapOf(pixels) {
  const map = new Uint8ClampedArray(4 * 2 * 4);
  pixels.forEach(([r, g, a], i) => map.set([r, g, 0, a], i * 4));
  return map;
}

test('the colour grid takes coverage from the art and inks from the ink map under each cell', () => {
  const layer = fixture([255, 200, 255, 0, 255, 255, 128, 255]);
  const map = mapOf([
    [PEARL, 255, 255], // coverage 255, green 255
    [PEARL, 255, 255], // coverage 200 caps the ink
    [CYAN, 90, 255], // green below coverage
    [PEARL, 255, 255], // no paint here: no ink
    [250, 255, 255], // not a catalog index
    [PEARL, 255, 254], // not fully opaque: no ink
    [PEARL, 0, 255], // no ink alpha
    [0, 0, 255],
  ]);
  const grid = gridFromArt(makeInkGrid(4, 2), layer, 8, place, art, map);
  assert.deepEqual([...grid.coverage], [255, 200, 255, 0, 255, 255, 128, 255]);
  assert.deepEqual([...grid.inkIdGrid], [PEARL, PEARL, CYAN, 0, 0, 0, 0, 0]);
  assert.deepEqual([...grid.inkAlphaGrid], [255, 200, 90, 0, 0, 0, 0, 0]);
});

test('older works: the strongest mask takes a cell', () => {
  const layer = fixture([255, 255, 255, 255, 100, 0, 0, 0]);
  const mask = (alphas) => {
    const data = new Uint8ClampedArray(8 * 4);
    alphas.forEach((a, i) => (data[i * 4 + 3] = a));
    return data;
  };
  const masks = [
    { id: 'pearl', data: mask([200, 10, 0, 0, 255, 0, 0, 0]) },
    { id: 't2_neon_cyan', data: mask([100, 50, 0, 0, 0, 0, 0, 0]) },
    { id: 'not-an-ink', data: mask([255, 255, 255, 255, 255, 255, 255, 255]) },
  ];
  const grid = gridFromArt(makeInkGrid(4, 2), layer, 8, place, art, null, masks);
  assert.deepEqual([...grid.inkIdGrid], [PEARL, CYAN, 0, 0, PEARL, 0, 0, 0]);
  assert.deepEqual([...grid.inkAlphaGrid], [200, 50, 0, 0, 100, 0, 0, 0], 'a mask never holds more than the coverage');
});

test('cells outside the placed art keep only their coverage', () => {
  const layer = fixture([255, 255, 255, 255, 255, 255, 255, 255]);
  const map = mapOf(Array.from({ length: 8 }, () => [PEARL, 255, 255]));
  // The art covers only the left half of the board.
  const grid = gridFromArt(makeInkGrid(4, 2), layer, 8, { x: 0, y: 0, w: 4, h: 4 }, { width: 4, height: 2 }, map);
  assert.deepEqual([...grid.inkIdGrid], [PEARL, PEARL, 0, 0, PEARL, PEARL, 0, 0]);
});
