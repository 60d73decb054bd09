import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  OVERLAY_CELLS,
  OVERLAY_W,
  collectInks,
  downsampleIds,
  downsampleRgba,
  isRimCell,
  writeMasks,
} from '../../../../web/fish-lab/ink-board-preview/grid.js';

const GOLD = 127; // t4_gold_dust
const PEARL = 101; // t1_pearl_aqua

function overlay(paint) {
  const cells = new Uint16Array(OVERLAY_CELLS);
  paint((x, y, index) => {
    cells[y * OVERLAY_W + x] = index;
  });
  return cells;
}

function rect(set, x0, y0, x1, y1, index) {
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) set(x, y, index);
}

test('downsampling reads the top-left source cell of each overlay cell', () => {
  const src = new Uint16Array(480 * 320);
  src[0] = GOLD; // overlay (0,0)
  src[1] = PEARL; // between samples: dropped
  src[2 * 480 + 4] = PEARL; // source (4,2) → overlay (2,1)
  const out = downsampleIds(src, 480, 320, new Uint16Array(OVERLAY_CELLS));
  assert.equal(out[0], GOLD);
  assert.equal(out[1], 0);
  assert.equal(out[1 * OVERLAY_W + 2], PEARL);
  assert.equal(
    out.reduce((n, v) => n + (v ? 1 : 0), 0),
    2,
  );
});

test('a source whose size does not fit its length reads as empty', () => {
  const stale = new Uint16Array(OVERLAY_CELLS).fill(9);
  const cases = [
    [new Uint16Array(10), 480, 320],
    [new Uint16Array(480 * 320), 0, 320],
    [new Uint16Array(480 * 320), 480.5, 320],
    [new Uint16Array(480 * 320), NaN, 320],
    [null, 480, 320],
  ];
  for (const [src, w, h] of cases) {
    assert.ok(
      downsampleIds(src, w, h, stale.slice()).every((v) => v === 0),
      `${w}×${h}`,
    );
  }
});

test('an ink map image counts red only where green reaches 16', () => {
  const rgba = new Uint8ClampedArray(240 * 160 * 4);
  const px = (x, y, r, g) => rgba.set([r, g, 0, 255], (y * 240 + x) * 4);
  px(0, 0, GOLD, 16);
  px(1, 0, GOLD, 15);
  px(2, 0, PEARL, 255);
  const out = downsampleRgba(rgba, 240, 160, new Uint16Array(OVERLAY_CELLS));
  assert.deepEqual([...out.slice(0, 3)], [GOLD, 0, PEARL]);
});

test('only catalog inks with two or more cells are kept, with inclusive boxes', () => {
  const cells = overlay((set) => {
    set(5, 5, PEARL); // one cell: no overlay
    set(10, 20, GOLD);
    set(30, 4, GOLD);
    set(0, 0, 3); // a free colour
    set(1, 0, 3);
    set(100, 100, 999); // not an ink
    set(101, 100, 999);
  });
  const inks = collectInks(cells);
  assert.equal(inks.length, 1);
  assert.deepEqual(
    { index: inks[0].index, count: inks[0].count, x0: inks[0].x0, y0: inks[0].y0, x1: inks[0].x1, y1: inks[0].y1, id: inks[0].ink.id },
    { index: GOLD, count: 2, x0: 10, y0: 4, x1: 30, y1: 20, id: 't4_gold_dust' },
  );
});

test('the rim lies on the edge of broad patches only', () => {
  const cells = overlay((set) => {
    rect(set, 20, 20, 40, 40, GOLD); // broad patch
    rect(set, 60, 20, 61, 60, GOLD); // a two-cell-wide line
    rect(set, 0, 100, 10, 110, GOLD); // touching the overlay's border
    set(5, 105, PEARL); // a hole of another ink inside it
  });
  const cases = [
    [20, 30, true, 'left edge of the patch'],
    [30, 20, true, 'top edge'],
    [20, 20, true, 'corner'],
    [30, 30, false, 'interior'],
    [60, 40, false, 'thin line'],
    [61, 40, false, 'thin line, other side'],
    [0, 105, true, 'on the overlay border'],
    [4, 105, true, 'beside another ink'],
    [3, 105, false, 'interior beside the hole'],
    [50, 50, false, 'empty cell'],
  ];
  for (const [x, y, want, name] of cases) assert.equal(isRimCell(cells, x, y), want, name);
});

test('masks are written inside the box only, the rim at alpha 110', () => {
  const cells = overlay((set) => rect(set, 10, 10, 20, 20, GOLD));
  const [entry] = collectInks(cells);
  const fill = new Uint8ClampedArray(OVERLAY_CELLS * 4).fill(7);
  const rim = new Uint8ClampedArray(OVERLAY_CELLS * 4).fill(7);
  writeMasks(cells, entry, fill, rim);
  const alpha = (data, x, y) => data[(y * OVERLAY_W + x) * 4 + 3];
  assert.equal(alpha(fill, 15, 15), 255);
  assert.equal(alpha(rim, 15, 15), 0);
  assert.equal(alpha(rim, 10, 15), 110);
  assert.equal(alpha(fill, 9, 15), 7, 'outside the box is untouched');
  // A later, smaller drawing rewrites its own box and leaves no stale cells inside it.
  const smaller = overlay((set) => rect(set, 10, 10, 12, 12, GOLD));
  writeMasks(smaller, collectInks(smaller)[0], fill, null);
  assert.equal(alpha(fill, 12, 12), 255);
});
