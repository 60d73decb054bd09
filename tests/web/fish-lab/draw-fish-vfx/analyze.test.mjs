import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { analyzeInkPixels } from '../../../../web/fish-lab/draw-fish-vfx.js';
import { mergeLegacyMasks } from '../../../../web/fish-lab/draw-fish-vfx/legacy.js';
import { inkPaletteBytes } from '../../../../web/fish-lab/draw-fish-vfx/palette.js';
import { INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';

const NEBULA = INK_BY_ID.t7_nebula.index;
const SOUL = INK_BY_ID.t6_soulflame.index;

// width × height RGBA bytes, each texel from fill(x, y) → [r, g, b, a].
function pixels(width, height, fill) {
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(fill(x, y), (y * width + x) * 4);
  return data;
}
const opaque = (w, h) => pixels(w, h, () => [200, 100, 50, 255]);

describe('ink analysis', () => {
  test('an opaque all-nebula drawing is awakened, with 64 anchors, the same every run', () => {
    const run = () =>
      analyzeInkPixels(
        pixels(800, 400, () => [NEBULA, 255, 0, 255]),
        opaque(800, 400),
        800,
        400,
      );
    const first = run();
    const { inkStats, anchors } = first;
    assert.equal(inkStats.totalPixels, 80000);
    assert.deepEqual(inkStats.byInk.t7_nebula, { pixels: 80000, ratio: 1, level: 'awakening', boost: 1.4 });
    assert.equal(inkStats.awakeningInkId, 't7_nebula');
    assert.equal(anchors.t7_nebula.length, 64);
    assert.ok(anchors.t7_nebula.every(([u, v]) => u > 0 && u < 1 && v > 0 && v < 1));
    assert.deepEqual(run(), first);
  });

  test('anchors come only from the texels of their ink, spread over all of them', () => {
    // Nebula on the left half only: every anchor lies there, and the
    // reservoir keeps anchors from the far end of the run too.
    const index = pixels(200, 100, (x) => (x < 100 ? [NEBULA, 255, 0, 255] : [0, 0, 0, 255]));
    const { anchors } = analyzeInkPixels(index, opaque(200, 100), 200, 100);
    const us = anchors.t7_nebula.map(([u]) => u);
    const vs = anchors.t7_nebula.map(([, v]) => v);
    assert.ok(us.every((u) => u < 0.5));
    assert.ok(Math.max(...vs) > 0.5, 'later rows reach the reservoir');
  });

  const cleaning = [
    { name: 'art alpha 56 is cleared', art: 56, ink: NEBULA, coverage: 255, kept: false },
    { name: 'art alpha 57 is kept', art: 57, ink: NEBULA, coverage: 255, kept: true },
    { name: 'an index that names no ink is cleared', art: 255, ink: 200, coverage: 255, kept: false },
    { name: 'coverage 0 is cleared', art: 255, ink: NEBULA, coverage: 0, kept: false },
  ];
  for (const c of cleaning) {
    test(c.name, () => {
      const index = new Uint8Array([c.ink, c.coverage, 9, 0]);
      const { inkStats } = analyzeInkPixels(index, new Uint8Array([0, 0, 0, c.art]), 1, 1);
      assert.deepEqual([...index], c.kept ? [c.ink, c.coverage, 0, 255] : [0, 0, 0, 255]);
      assert.equal(Object.keys(inkStats.byInk).length, c.kept ? 1 : 0);
      assert.equal(inkStats.totalPixels, c.art >= 57 ? 0.25 : 0);
    });
  }

  test('the pixel scale divides the counts; a bad one falls back to 2', () => {
    const index = () => pixels(10, 10, () => [NEBULA, 255, 0, 255]);
    assert.equal(analyzeInkPixels(index(), opaque(10, 10), 10, 10, [], 1).inkStats.totalPixels, 100);
    assert.equal(analyzeInkPixels(index(), opaque(10, 10), 10, 10, [], Number.NaN).inkStats.totalPixels, 25);
  });

  test('the awakened ink is the highest tier among the awakened', () => {
    // Nebula covers 70 % (awakened), soulflame 30 % (local only).
    const index = pixels(400, 400, (x) => (x < 280 ? [NEBULA, 255, 0, 255] : [SOUL, 255, 0, 255]));
    const { inkStats } = analyzeInkPixels(index, opaque(400, 400), 400, 400);
    assert.equal(inkStats.byInk.t6_soulflame.level, 'local');
    assert.equal(inkStats.awakeningInkId, 't7_nebula');
  });

  test('eyes covered by soulflame are listed with the anchors', () => {
    const index = pixels(40, 20, (x) => (x >= 20 ? [SOUL, 200, 0, 255] : [0, 0, 0, 255]));
    const eyes = [
      { x: 0.75, y: 0.5, rx: 0.1, ry: 0.2 },
      { x: 0.25, y: 0.5, rx: 0.1, ry: 0.2 },
    ];
    const { anchors } = analyzeInkPixels(index, opaque(40, 20), 40, 20, eyes);
    assert.deepEqual(anchors.eyes, [[0.75, 0.5]]);
  });
});

describe('old effect masks', () => {
  const mask = (w, h, fill) => pixels(w, h, (x, y) => [0, 0, 0, fill(x, y)]);

  test('later masks win ties; overlapping masks keep their layers', () => {
    const art = pixels(3, 1, (x) => [0, 0, 0, x === 2 ? 40 : 255]);
    const masks = [
      { name: 'glow', data: mask(3, 1, () => 120) },
      { name: 'soulflame', data: mask(3, 1, (x) => (x === 0 ? 120 : 60)) },
    ];
    const { index, layers } = mergeLegacyMasks(art, masks, 3, 1);
    assert.deepEqual([...index], [SOUL, 120, 0, 255, INK_BY_ID.t2_neon_cyan.index, 120, 0, 255, 0, 0, 0, 255]);
    // glow is channel 0 of the first layer; soulflame channel 5 = second
    // layer's green; the second layer's alpha marks the overlap.
    assert.deepEqual([...layers[0].subarray(0, 4)], [120, 0, 0, 0]);
    assert.deepEqual([...layers[1].subarray(0, 4)], [0, 120, 0, 255]);
  });

  test('masks that do not overlap on the fish keep no layers', () => {
    const art = opaque(2, 1);
    const masks = [
      { name: 'pearl', data: mask(2, 1, (x) => (x === 0 ? 255 : 0)) },
      { name: 'nebula', data: mask(2, 1, (x) => (x === 1 ? 255 : 0)) },
    ];
    const { index, layers } = mergeLegacyMasks(art, masks, 2, 1);
    assert.equal(layers, null);
    assert.deepEqual([index[0], index[4]], [INK_BY_ID.t1_pearl_aqua.index, NEBULA]);
  });
});

test('the palette holds each ink in its column: base, sparkle, tier and style', () => {
  const p = inkPaletteBytes();
  const texel = (col, row) => [...p.subarray((row * 256 + col) * 4, (row * 256 + col) * 4 + 4)];
  assert.deepEqual(texel(NEBULA, 0), [0x8f, 0x5b, 0xff, 255]);
  assert.deepEqual(texel(NEBULA, 1), [0x4c, 0xf3, 0xff, 255]);
  assert.deepEqual(texel(NEBULA, 2), [7, 13, 0, 255]);
  assert.deepEqual(texel(NEBULA, 3), [0, 0, 0, 0]);
  assert.deepEqual(texel(0, 0), [0, 0, 0, 0]);
});
