// Small pieces of the board: pointer mapping, shape boxes, the ink cells a
// candidate covers, sticker eyes and the ink bar's balance.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { cellAlpha } from '../../../../web/fish-lab/draw-board/candidate.js';
import { inkBalance } from '../../../../web/fish-lab/draw-board/ink-bar.js';
import { mapPointer, startsAction } from '../../../../web/fish-lab/draw-board/pointer-map.js';
import { shapeGeometry } from '../../../../web/fish-lab/draw-board/shapes.js';
import { sparkleEyes, stickerScale } from '../../../../web/fish-lab/draw-board/stickers.js';
import { nearestFreeColour } from '../../../../web/fish-lab/draw-board/colours.js';

describe('pointer mapping', () => {
  const rect = { left: 10, top: 20, width: 1920, height: 1280 };
  const cases = [
    { at: [10, 20], want: { x: 0, y: 0 } },
    { at: [11, 21], want: { x: 0.5, y: 0.5 } },
    { at: [970, 660], want: { x: 480, y: 320 } },
    { at: [-50, -5], want: { x: 0, y: 0 } },
  ];
  for (const { at, want } of cases) {
    test(`${at} on a board shown at 200 %`, () => assert.deepEqual(mapPointer(at[0], at[1], rect, 960, 640), want));
  }
  test('the far edge stays inside the board', () => {
    const p = mapPointer(5000, 5000, rect, 960, 640);
    assert.ok(p.x < 960 && p.y < 640 && p.x > 959.99 && p.y > 639.99);
    assert.equal(Math.floor(p.x), 959);
  });
  test('only the primary button starts', () => {
    assert.equal(startsAction({ button: 0, isPrimary: true }), true);
    assert.equal(startsAction({ button: 2, isPrimary: true }), false);
    assert.equal(startsAction({ button: 0, isPrimary: false }), false);
  });
});

describe('shapes', () => {
  test('boxes from any corner, never smaller than a pixel', () => {
    assert.deepEqual(shapeGeometry('rect', { x: 50, y: 40 }, { x: 10, y: 20 }), { kind: 'rect', x: 10, y: 20, w: 40, h: 20 });
    assert.deepEqual(shapeGeometry('rect', { x: 5, y: 5 }, { x: 5, y: 5 }), { kind: 'rect', x: 5, y: 5, w: 1, h: 1 });
    assert.deepEqual(shapeGeometry('ellipse', { x: 0, y: 0 }, { x: 40, y: 1 }), { kind: 'ellipse', cx: 20, cy: 0.5, rx: 20, ry: 1 });
  });
});

describe('candidate cells', () => {
  test('each cell takes the mean alpha of its 2 x 2 pixels', () => {
    const rgba = new Uint8ClampedArray(4 * 2 * 4);
    rgba[3] = 255; // (0, 0)
    rgba[4 * 4 + 3] = 255; // (0, 1)
    rgba[2 * 4 + 3] = 100; // (2, 0)
    const cells = cellAlpha(rgba, 4, 2);
    assert.deepEqual([cells[3], cells[7]], [128, 25]);
  });
});

describe('stickers', () => {
  test('sparkle eyes sit 9 units either side with their radii', () => {
    const s = stickerScale(10);
    assert.equal(s, 2);
    assert.equal(stickerScale(2), 0.75);
    assert.deepEqual(sparkleEyes(100, 50, s), [
      { x: 82, y: 50, rx: 9.6, ry: 12.4 },
      { x: 118, y: 50, rx: 9.6, ry: 12.4 },
    ]);
  });
});

describe('colours and balances', () => {
  test('the nearest free colour by RGB distance', () => {
    assert.equal(nearestFreeColour(250, 250, 250).id, 'free_white');
    assert.equal(nearestFreeColour(230, 70, 70).id, 'free_red');
    assert.equal(nearestFreeColour(10, 10, 20).id, 'free_black');
  });
  test('left is the bag less the larger spent, the bar a whole number of bottles', () => {
    assert.deepEqual(inkBalance(100000, 20000, 30000), { left: 70000, max: 160000, fish: '1.8', px: 70000 });
    assert.deepEqual(inkBalance(50, 80, 0), { left: 0, max: 80000, fish: '0.0', px: 0 });
    assert.deepEqual(inkBalance(undefined, 0, 0), { left: 0, max: 80000, fish: '0.0', px: 0 });
  });
});
