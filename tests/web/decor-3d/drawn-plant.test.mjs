// The pixel rules of a drawn plant: its trimmed bottom band and the glow
// its effect layers give it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { EFFECT_TINTS, effectGlow, effectLayers, emptyBottomRows, plantSignature, plantSize } from '../../../web/decor-3d/drawn-plant.js';

const image = (pixels) => ({ width: pixels.length, height: 1, data: Uint8ClampedArray.from(pixels.flat()) });

test('effect glow: masked and opaque layers, own colour or the tint, weak plant pixels, sums clamped', () => {
  // One row of five pixels; the plant's alpha per pixel.
  const plant = image([
    [0, 0, 0, 255],
    [0, 0, 0, 24],
    [0, 0, 0, 5],
    [0, 0, 0, 255],
    [0, 0, 0, 255],
  ]);
  // Masked (some alpha below 250): strength from alpha; own colour when its brightest channel > 24.
  const masked = image([
    [200, 40, 40, 255],
    [200, 40, 40, 255],
    [200, 40, 40, 255],
    [10, 10, 10, 128],
    [0, 0, 0, 0],
  ]);
  const glow = effectGlow(plant, [{ name: 'flame', image: masked }]);
  const px = (i) => [...glow.slice(4 * i, 4 * i + 3)];
  assert.deepEqual(px(0), [200, 40, 40]);
  assert.deepEqual(px(1), [100, 20, 20], 'a faint plant pixel glows by alpha / 48');
  assert.deepEqual(px(2), [0, 0, 0], 'plant alpha below 10 is left out');
  assert.deepEqual(
    px(3),
    EFFECT_TINTS.flame.map((c) => Math.round(c * (128 / 255))),
    'a dark masked pixel takes the tint',
  );
  // Opaque layer: strength from the brightest channel; grey pixels take the tint; two layers add up.
  const opaque = image([
    [255, 255, 255, 255],
    [0, 0, 0, 255],
    [0, 0, 0, 255],
    [0, 0, 0, 255],
    [255, 60, 60, 255],
  ]);
  const both = effectGlow(plant, [
    { name: 'glow', image: opaque },
    { name: 'glow', image: opaque },
  ]);
  assert.deepEqual([...both.slice(0, 3)], [255, 255, 255], 'clamped at 255');
  assert.deepEqual([...both.slice(16, 19)], [255, 120, 120], 'a coloured pixel keeps its colour');
  const single = effectGlow(plant, [{ name: 'glow', image: opaque }]);
  assert.deepEqual([...single.slice(0, 3)], EFFECT_TINTS.glow, 'white is not coloured: the tint');
});

test('the bottom band: rows of alpha up to 16 are trimmed, at most 45 % of the height', () => {
  const rows = (alphas) => ({ data: Uint8ClampedArray.from(alphas.flatMap((a) => [9, 9, 9, a, 9, 9, 9, a])), width: 2, height: alphas.length });
  const cases = [
    [[255, 255, 255, 255, 255, 255, 16, 0, 0, 0], 4],
    [[255, 255, 255, 255, 255, 255, 255, 17, 0, 0], 2],
    [[255, 0, 0, 0, 0, 0, 0, 0, 0, 0], 4],
    [[255, 255, 255, 255], 0],
  ];
  for (const [alphas, trimmed] of cases) {
    const r = rows(alphas);
    assert.equal(emptyBottomRows(r.data, r.width, r.height), trimmed, JSON.stringify(alphas));
  }
});

test('sizes, signatures and effect layers', () => {
  assert.deepEqual(plantSize(undefined), { aspect: 0.85, width: 1.35 * 0.85, height: 1.35 });
  assert.deepEqual(plantSize(10), { aspect: 3, width: 1.65, height: 1.65 / 3 });
  assert.equal(plantSize(0.1).aspect, 0.25);
  assert.equal(plantSignature({ png: 'a' }), JSON.stringify(['a', null, 0.85, true]));
  assert.notEqual(plantSignature({ png: 'a', sway: false }), plantSignature({ png: 'a' }));
  assert.deepEqual(effectLayers({ glow: 'data:image/png;base64,x', prism: 'https://elsewhere/p.png', flame: 3 }), [['glow', 'data:image/png;base64,x']]);
  assert.deepEqual(effectLayers(null), []);
});
