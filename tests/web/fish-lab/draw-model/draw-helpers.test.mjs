import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  BAD_IMPORT_SIZE,
  alphaBounds,
  computeImportFitRect,
  createDrawHistory,
  createStabilizer,
  floodFillComposite,
  floodFillRegion,
  isAllowedImageFile,
  pressureProfile,
} from '../../../../web/fish-lab/draw-model.js';

const rounded = (record) => Object.fromEntries(Object.entries(record).map(([k, v]) => [k, Math.round(v * 1e6) / 1e6]));

function layer(w, h, solid = []) {
  const rgba = new Uint8Array(w * h * 4);
  for (const [x, y] of solid) rgba[(y * w + x) * 4 + 3] = 255;
  return rgba;
}

test('flood fill: a whole empty board without recursion, barriers stop it, a filled start does nothing', () => {
  const [w, h] = [960, 640];
  const board = layer(w, h);
  assert.equal(floodFillComposite(board, null, w, h, 5, 5, [255, 0, 0, 255]), w * h);
  assert.equal(floodFillComposite(board, null, w, h, 5, 5, [255, 0, 0, 255]), 0);
  let seen = 0;
  assert.equal(
    floodFillComposite(board, null, w, h, 5, 5, [255, 0, 0, 255], 32, () => seen++),
    w * h,
  );
  assert.equal(seen, w * h);

  // A wall down column 2 of the line layer keeps the fill on its side.
  const wall = layer(5, 3, [
    [2, 0],
    [2, 1],
    [2, 2],
  ]);
  const small = layer(5, 3);
  assert.equal(floodFillComposite(small, wall, 5, 3, 0, 0, [0, 0, 255, 255]), 6);
  assert.equal(small[(0 * 5 + 3) * 4 + 3], 0);
  assert.equal(floodFillComposite(small, wall, 5, 3, 2, 1, [0, 0, 255, 255]), 0);
});

test('the fill region is the four-connected area of joining pixels, colour and alpha within the tolerance', () => {
  // A seeded layer of near and far colours and a barrier of scattered walls.
  const [w, h] = [64, 48];
  let s = 7;
  const next = () => ((s = (s * 1103515245 + 12345) >>> 0) >>> 8) & 255;
  const rgba = new Uint8Array(w * h * 4);
  const barrier = new Uint8Array(w * h * 4);
  for (let p = 0; p < w * h; p++) {
    const far = next() < 60;
    rgba.set(far ? [200, 10, 10, 255] : [20 + (next() & 15), 30, 40, 230 + (next() & 15)], p * 4);
    if (next() < 30) barrier[p * 4 + 3] = 8 + (next() & 7);
  }
  // The reference: a plain walk over neighbours with the same rule.
  const joins = (p, start) => {
    const o = p * 4;
    const so = start * 4;
    if (barrier[o + 3] >= 8 || Math.abs(rgba[o + 3] - rgba[so + 3]) > 32) return false;
    return [0, 1, 2].every((c) => Math.abs(rgba[o + c] * rgba[o + 3] - rgba[so + c] * rgba[so + 3]) <= 32 * 255);
  };
  for (const [x, y] of [
    [0, 0],
    [31, 20],
    [63, 47],
    [10, 40],
  ]) {
    const start = y * w + x;
    const region = floodFillRegion(rgba, barrier, w, h, x + 0.5, y + 0.5, 32);
    if (barrier[start * 4 + 3] >= 8) {
      assert.equal(region, null);
      continue;
    }
    const expected = new Uint8Array(w * h);
    const stack = [start];
    expected[start] = 1;
    while (stack.length > 0) {
      const p = stack.pop();
      const px = p % w;
      for (const n of [px > 0 ? p - 1 : -1, px < w - 1 ? p + 1 : -1, p - w, p + w]) {
        if (n < 0 || n >= w * h || expected[n] || !joins(n, start)) continue;
        expected[n] = 1;
        stack.push(n);
      }
    }
    assert.deepEqual(region.mask, expected, `from ${x}, ${y}`);
    assert.equal(
      region.count,
      expected.reduce((a, b) => a + b, 0),
    );
    const xs = [...expected.keys()].filter((p) => expected[p]).map((p) => p % w);
    const ys = [...expected.keys()].filter((p) => expected[p]).map((p) => Math.floor(p / w));
    assert.deepEqual(region.box, {
      x: Math.min(...xs),
      y: Math.min(...ys),
      w: Math.max(...xs) - Math.min(...xs) + 1,
      h: Math.max(...ys) - Math.min(...ys) + 1,
    });
  }
  assert.equal(floodFillRegion(rgba, null, w, h, -1, 3), null);
});

test('bounds of a drawing need enough solid pixels in a large enough box', () => {
  const dot = layer(40, 40, [[3, 4]]);
  assert.deepEqual(alphaBounds(dot, 40, 40), { x: 3, y: 4, w: 1, h: 1 });
  assert.equal(alphaBounds(dot, 40, 40, { drawing: true }), null);
  assert.equal(alphaBounds(layer(40, 40), 40, 40), null);
  const block = layer(
    40,
    40,
    Array.from({ length: 96 }, (_, i) => [10 + (i % 12), 5 + Math.floor(i / 12)]),
  );
  assert.deepEqual(alphaBounds(block, 40, 40, { drawing: true }), { x: 10, y: 5, w: 12, h: 8 });
});

test('history keeps 32 steps and a new step clears redo', () => {
  let state = 0;
  const history = createDrawHistory(
    () => state,
    (value) => (state = value),
  );
  for (let i = 1; i <= 40; i++) {
    history.remember();
    state = i;
  }
  let undone = 0;
  while (history.undo()) undone++;
  assert.equal(undone, 32);
  assert.equal(state, 8);
  history.redo();
  assert.equal(state, 9);
  history.remember();
  assert.equal(history.redo(), false);
});

test('pointer smoothing, pressure and imported files', () => {
  const strong = createStabilizer('strong');
  strong.push({ x: 0, y: 0 });
  assert.deepEqual(strong.push({ x: 100, y: 50 }), { x: 18, y: 9 });
  assert.deepEqual(strong.finish(), { x: 100, y: 50 });
  assert.deepEqual(createStabilizer('other').push({ x: 1, y: 1 }), { x: 1, y: 1 });

  assert.deepEqual(pressureProfile(0.5, 'mouse'), { width: 1, opacity: 1 });
  assert.deepEqual(pressureProfile(0, 'pen'), { width: 0.35, opacity: 0.45 });
  assert.deepEqual(rounded(pressureProfile(2, 'touch')), { width: 1.45, opacity: 1 });

  const files = [
    [{ size: 10, type: 'image/png', name: 'a' }, true],
    [{ size: 10, type: '', name: 'FISH.WEBP' }, true],
    [{ size: 0, type: 'image/png', name: 'a.png' }, false],
    [{ size: 10 * 1024 * 1024 + 1, type: 'image/png', name: 'a.png' }, false],
    [{ size: 10, type: 'image/svg+xml', name: 'a.svg' }, false],
  ];
  for (const [file, allowed] of files) assert.equal(isAllowedImageFile(file), allowed, JSON.stringify(file));
});

test('an imported picture fits centred inside the padding', () => {
  assert.deepEqual(rounded(computeImportFitRect(200, 100, 960, 640)), { x: 16, y: 88, w: 928, h: 464 });
  for (const args of [
    [0, 100, 960, 640],
    [200, NaN, 960, 640],
    [200, 100, 960, 640, 320],
  ]) {
    assert.throws(() => computeImportFitRect(...args), { message: BAD_IMPORT_SIZE });
  }
});
