// The soulflame's slosh, flame and embers as sums.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createSlosh, emberRates, flameLight, flameScale, sloshReach } from '../../../../web/fish-lab/ink-bottles-3d/soulflame-motion.js';

test('the slosh settles on its push, stays within its reach, and a full bottle barely moves', () => {
  const half = createSlosh();
  for (let k = 0; k < 300; k++) half.step(1 / 30, [0.2, -0.1], 0.5);
  assert.ok(Math.abs(half.tilt[0] - 0.2) < 1e-3 && Math.abs(half.tilt[1] + 0.1) < 1e-3, String(half.tilt));
  const full = createSlosh();
  for (let k = 0; k < 300; k++) full.step(1 / 30, [1, 1], 1);
  assert.ok(Math.abs(full.tilt[0]) <= sloshReach(1) + 1e-12);
  assert.ok(sloshReach(1) < 0.02 && Math.abs(sloshReach(0.5) - 0.65) < 1e-12);
  // The same time in big or small frames gives the same tilt.
  const a = createSlosh();
  const b = createSlosh();
  for (let k = 0; k < 12; k++) a.step(1 / 12, [0.3, 0], 0.5);
  for (let k = 0; k < 120; k++) b.step(1 / 120, [0.3, 0], 0.5);
  assert.ok(Math.abs(a.tilt[0] - b.tilt[0]) < 1e-9);
});

test('flame size, light and ember rates by state', () => {
  assert.deepEqual(flameScale(0), { height: 0.19, width: 0.55 });
  assert.deepEqual(flameScale(1), { height: 1, width: 1 });
  assert.equal(flameLight(0, { level: 1, locked: true }), 0);
  assert.ok(Math.abs(flameLight(0, { level: 0, emptyKeepsake: true }) - 0.11 * (0.88 + 0.08 * Math.sin(0.6))) < 1e-12);
  const cases = [
    [{ level: 1 }, 'hero', { surface: 15, mouth: 15, floor: 0 }],
    [{ level: 1 }, 'thumb', { surface: 7.5, mouth: 7.5, floor: 0 }],
    [{ level: 0, emptyKeepsake: true }, 'hero', { surface: 0, mouth: 0, floor: 3.1 }],
    [{ level: 1, locked: true }, 'hero', { surface: 0, mouth: 0, floor: 0 }],
    [{ level: NaN }, 'hero', { surface: 0, mouth: 0, floor: 3.1 }],
  ];
  for (const [state, quality, want] of cases) assert.deepEqual(emberRates(state, quality), want, JSON.stringify(state));
});
