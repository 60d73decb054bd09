import assert from 'node:assert/strict';
import { test } from 'node:test';
import { cellHash, frac, hexToHsl, metalTone, partnerHue, starBreath, sweepSpan, twinkleAlpha } from '../../../../web/fish-lab/ink-board-preview/motion.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('frac keeps negative values in [0, 1)', () => {
  for (const [x, want] of [
    [1.25, 0.25],
    [-0.25, 0.75],
    [-2, 0],
    [0, 0],
  ]) {
    assert.ok(near(frac(x), want), `${x}`);
  }
});

test('the partner hue follows the hue family, wrapping around', () => {
  const cases = [
    [0.6, 0.36, 'blue-violet'],
    [0.849, 0.609, 'violet edge'],
    [0.85, 0.97, 'red from 0.85'],
    [0.95, 0.07, 'red wraps'],
    [0.0, 0.12, 'red at 0'],
    [0.065, 0.935, 'orange from 0.065, wraps below 0'],
    [0.2, 0.07, 'yellow'],
    [0.24, 0.45, 'green from 0.24'],
    [0.38, 0.66, 'cyan from 0.38'],
    [0.5, 0.78, 'cyan'],
  ];
  for (const [h, want, name] of cases) assert.ok(near(partnerHue(h), want), `${name}: ${partnerHue(h)}`);
});

test('the sweep starts left of the box and wraps after 1.6 / 0.24 seconds', () => {
  const box = { x: 10, y: 0, w: 100, h: 50 };
  const start = sweepSpan(box, 0);
  assert.ok(near(start.from, 10 - 65) && near(start.to, 10 + 15));
  const later = sweepSpan(box, 5);
  assert.ok(near(later.from, 10 + (1.2 - 0.3 - 0.35) * 100));
  const wrapped = sweepSpan(box, 1.6 / 0.24 + 1);
  const first = sweepSpan(box, 1);
  assert.ok(near(wrapped.from, first.from, 1e-6) && near(wrapped.to, first.to, 1e-6));
  assert.ok(near(start.to - start.from, 80));
});

test('the cell hash is fixed per cell and within [0, 1)', () => {
  assert.equal(cellHash(3, 7), cellHash(3, 7));
  assert.ok(near(cellHash(1, 0), frac(Math.sin(127.1) * 43758.5453)));
  const values = new Set();
  for (let y = -5; y < 5; y++) {
    for (let x = -5; x < 5; x++) {
      const h = cellHash(x, y);
      assert.ok(h >= 0 && h < 1);
      values.add(h.toFixed(6));
    }
  }
  assert.ok(values.size > 90, 'neighbouring cells differ');
});

test('twinkle and breath stay within their ranges', () => {
  for (let t = 0; t < 20; t += 0.37) {
    for (const r of [0.62, 0.8, 0.99]) {
      const a = twinkleAlpha(t, r);
      assert.ok(a >= 0.85 * 0.25 - 1e-12 && a <= 0.85 + 1e-12);
      const b = starBreath(t, r);
      assert.ok(b >= 0.18 - 1e-12 && b <= 1 + 1e-12);
    }
  }
});

test('colours read from the catalog hex and pick the metal', () => {
  const gold = hexToHsl('#ffb830');
  assert.ok(near(gold.h, 39.5 / 360, 0.005) && near(gold.s, 1) && near(gold.l, 0.594, 0.005));
  assert.deepEqual(hexToHsl('not a colour'), { h: 0, s: 0, l: 0.5 });
  const cases = [
    ['#ffb830', 'gold'],
    ['#b8d4ff', 'silver'],
    ['#ff70a6', 'copper'],
    ['#38e8ff', 'teal'],
    ['#808890', 'silver'],
  ];
  for (const [hex, want] of cases) assert.equal(metalTone(hexToHsl(hex)), want, hex);
});
